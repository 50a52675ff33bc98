// The priority of the threads that train for a server, below the threads
// that answer it.
#pragma once

namespace xor_os {

// Lowers the calling thread's priority (nice 5), and with it that of every
// thread it starts from then on; nothing when the system refuses.
void lower_this_thread_priority();

}  // namespace xor_os
