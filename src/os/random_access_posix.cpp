/*
 * Positioned file access built on pread and pwrite, which take the offset with each call and leave
 * the descriptor's own position alone. Opening stores a descriptor only once it is known to be a
 * regular file; the other methods work on that one descriptor, and closing resets it to -1.
 * Failures are reported through errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/random_access.h"

namespace xor_os {

bool RandomAccessFile::open(const std::string& path, bool writable) {
  (void)close();
  // Not blocking: a FIFO must be refused, not waited on.
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    // The reason is kept before the close, which may overwrite errno. When fstat worked but the
    // file is of another kind, errno says nothing useful, so ENODEV is chosen.
    const int error = known ? ENODEV : errno;
    (void)::close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  return true;
}

bool RandomAccessFile::size(std::uint64_t& bytes) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return false;
  }
  bytes = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool RandomAccessFile::extend(std::uint64_t bytes) {
  return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
}

long long RandomAccessFile::read_at(std::uint64_t offset, void* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // One call may move fewer bytes than asked: if 4096 are wanted and 1000 arrive, the next call
    // asks for 3096 at offset + 1000.
    const ssize_t n = ::pread(fd_, static_cast<char*>(data) + done, size - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool RandomAccessFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        // A write of zero bytes sets no errno, so one is supplied; looping on it might never end.
        errno = ENOSPC;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RandomAccessFile::sync() {
#if defined(__APPLE__)
  return ::fsync(fd_) == 0;
#else
  return ::fdatasync(fd_) == 0;
#endif
}

bool RandomAccessFile::close() {
  if (fd_ < 0) {
    return true;
  }
  const bool closed = ::close(fd_) == 0;
  // Forgotten even when the close failed: the number may already belong to another file, and
  // closing it again would hit that one.
  fd_ = -1;
  return closed;
}

}  // namespace xor_os
