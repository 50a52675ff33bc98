#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "os/lock.h"

namespace xor_os {

FileLock::Attempt FileLock::take(const std::string& path) {
  release();
  // Removed by the system when the last program that has it open ends, in
  // any way; shared, so that a second one can open it and find it locked.
  const int fd = ::_open(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY,
                         _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    return {Taken::failed, errno};
  }
  OVERLAPPED at{};
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
    const DWORD error = GetLastError();
    (void)::_close(fd);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      return {Taken::busy, 0};
    }
    return {Taken::failed, EACCES};
  }
  fd_ = fd;
  path_ = path;
  return {Taken::yes, 0};
}

void FileLock::release() {
  if (fd_ < 0) {
    return;
  }
  (void)::_close(fd_);
  fd_ = -1;
}

}  // namespace xor_os
