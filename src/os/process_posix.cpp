#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace xor_os
