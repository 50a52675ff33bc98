#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "os/priority.h"

namespace xor_os {

void lower_this_thread_priority() {
  // On Linux a thread's nice value is its own, given by its id, and the
  // threads it starts inherit it.
  constexpr int kNice = 5;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice);
}

}  // namespace xor_os
