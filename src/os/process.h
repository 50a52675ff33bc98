// The running process as the system sees it.
#pragma once

#include <cstdint>

namespace xor_os {

// The process that started this one; another number once that has ended
// (a process left behind is taken over by another).
std::uint64_t parent_process();

// The cores this process may run on: fewer than the machine's when it was
// bound to some (by taskset, or as mpirun binds its ranks). At least 1.
unsigned usable_cores();

}  // namespace xor_os
