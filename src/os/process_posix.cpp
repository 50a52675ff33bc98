#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "os/process.h"

namespace xor_os {

bool start_program() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free number is `fd`, as those below it are open.
    const int opened = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (opened < 0) {
      return false;
    }
    if (opened != fd) {
      (void)dup2(opened, fd);
      (void)close(opened);
    }
  }
  (void)signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
  return true;
}

bool is_closed_standard_input(const std::string& path, std::FILE* file) {
  // Opened for writing only: what start_program() gives a closed input.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  struct stat link {};
  struct stat opened {};
  struct stat input {};
  return flags >= 0 && (flags & O_ACCMODE) == O_WRONLY && lstat(path.c_str(), &link) == 0 &&
         S_ISLNK(link.st_mode) && fstat(fileno(file), &opened) == 0 &&
         fstat(STDIN_FILENO, &input) == 0 && opened.st_dev == input.st_dev &&
         opened.st_ino == input.st_ino && opened.st_rdev == input.st_rdev;
}

std::uint64_t this_process() { return static_cast<std::uint64_t>(getpid()); }

std::uint64_t parent_process() { return static_cast<std::uint64_t>(getppid()); }

unsigned usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
#endif
  return std::max(1U, std::thread::hardware_concurrency());
}

unsigned machine_cores() { return std::max(1U, std::thread::hardware_concurrency()); }

}  // namespace xor_os
