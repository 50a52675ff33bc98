#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "os/process.h"

namespace xor_os {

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
