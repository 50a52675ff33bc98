#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <winioctl.h>

#include <cerrno>

#include "os/random_access.h"

namespace xor_os {

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The 64-bit offset is split into two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh
// 1.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32U);
  return o;
}

// The few errors a state file meets, as the C library would name them.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    // Every error not listed above becomes a general input-output error, so the exact Win32 code
    // is lost here.
    default:
      return EIO;
  }
}

// ReadFile and WriteFile take a 32-bit length, while size_t may be wider. Requests are cut into
// parts of at most 1 GiB, so 2.5 GiB takes at least three calls.
constexpr DWORD kMostAtOnce = 1U << 30U;

}  // namespace

int RandomAccessFile::open(const std::string& path, bool writable) {
  (void)close();
  const int fd = ::_open(path.c_str(), (writable ? _O_RDWR : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    return errno;
  }
  // NUL, CON and the like open as devices.
  if (GetFileType(handle_of(fd)) != FILE_TYPE_DISK) {
    (void)::_close(fd);
    return ENODEV;
  }
  fd_ = fd;
  return 0;
}

int RandomAccessFile::size(std::uint64_t& bytes) const {
  LARGE_INTEGER length{};
  if (GetFileSizeEx(handle_of(fd_), &length) == 0) {
    return errno_of(GetLastError());
  }
  bytes = static_cast<std::uint64_t>(length.QuadPart);
  return 0;
}

int RandomAccessFile::extend(std::uint64_t bytes) {
  const HANDLE h = handle_of(fd_);
  DWORD returned = 0;
  // Where the volume cannot hold sparse files the zeros take their room.
  (void)DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER length{};
  length.QuadPart = static_cast<LONGLONG>(bytes);
  if (SetFilePointerEx(h, length, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(h) == 0) {
    return errno_of(GetLastError());
  }
  return 0;
}

RandomAccessFile::Read RandomAccessFile::read_at(std::uint64_t offset, void* data,
                                                 std::size_t size) {
  Read read;
  while (read.bytes < size) {
    OVERLAPPED o = at(offset + read.bytes);
    DWORD n = 0;
    const std::size_t left = size - read.bytes;
    const auto part = static_cast<DWORD>(left < kMostAtOnce ? left : kMostAtOnce);
    if (ReadFile(handle_of(fd_), static_cast<char*>(data) + read.bytes, part, &n, &o) == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) {
        break;
      }
      read.error = errno_of(error);
      return read;
    }
    if (n == 0) {
      break;
    }
    read.bytes += n;
  }
  return read;
}

int RandomAccessFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED o = at(offset + done);
    DWORD n = 0;
    const auto part = static_cast<DWORD>(size - done < kMostAtOnce ? size - done : kMostAtOnce);
    if (WriteFile(handle_of(fd_), static_cast<const char*>(data) + done, part, &n, &o) == 0 ||
        n == 0) {
      return errno_of(GetLastError());
    }
    done += n;
  }
  return 0;
}

int RandomAccessFile::sync() {
  if (FlushFileBuffers(handle_of(fd_)) == 0) {
    return errno_of(GetLastError());
  }
  return 0;
}

int RandomAccessFile::close() {
  if (fd_ < 0) {
    return 0;
  }
  const int error = ::_close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return error;
}

}  // namespace xor_os
