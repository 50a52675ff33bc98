#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/lock.h"

namespace xor_os {

FileLock::Attempt FileLock::take(const std::string& path) {
  release();
  // The lock file is removed by the one that holds it. One opened just
  // before that is no longer the one under the name: taken anew then.
  for (;;) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
      return {Taken::failed, errno};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      (void)::close(fd);
      return {error == EWOULDBLOCK ? Taken::busy : Taken::failed, error};
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0) {
      const int error = errno;
      (void)::close(fd);
      return {Taken::failed, error};
    }
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      fd_ = fd;
      path_ = path;
      return {Taken::yes, 0};
    }
    (void)::close(fd);
  }
}

void FileLock::release() {
  if (fd_ < 0) {
    return;
  }
  (void)::unlink(path_.c_str());
  (void)::close(fd_);
  fd_ = -1;
}

}  // namespace xor_os
