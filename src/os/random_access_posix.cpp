#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/random_access.h"

namespace xor_os {

int RandomAccessFile::open(const std::string& path, bool writable) {
  (void)close();
  // Not blocking: a FIFO must be refused, not waited on.
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int error = known ? ENODEV : errno;
    (void)::close(fd);
    return error;
  }
  fd_ = fd;
  return 0;
}

int RandomAccessFile::size(std::uint64_t& bytes) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return errno;
  }
  bytes = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int RandomAccessFile::extend(std::uint64_t bytes) {
  return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0 ? 0 : errno;
}

RandomAccessFile::Read RandomAccessFile::read_at(std::uint64_t offset, void* data,
                                                 std::size_t size) {
  Read read;
  while (read.bytes < size) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(data) + read.bytes, size - read.bytes,
                              static_cast<off_t>(offset + read.bytes));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      read.error = errno;
      return read;
    }
    if (n == 0) {
      break;
    }
    read.bytes += static_cast<std::size_t>(n);
  }
  return read;
}

int RandomAccessFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A write of nothing leaves errno as it was: the disk has no room.
      return n == 0 ? ENOSPC : errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int RandomAccessFile::sync() {
#if defined(__APPLE__)
  return ::fsync(fd_) == 0 ? 0 : errno;
#else
  return ::fdatasync(fd_) == 0 ? 0 : errno;
#endif
}

int RandomAccessFile::close() {
  if (fd_ < 0) {
    return 0;
  }
  const int error = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return error;
}

}  // namespace xor_os
