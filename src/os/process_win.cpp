#include <windows.h>

#include <algorithm>
#include <thread>

#include "os/process.h"

namespace xor_os {

// A Windows process keeps running when its parent ends, and the MPI build is
// not made for Windows; one number that never changes will do.
std::uint64_t parent_process() { return 0; }

unsigned usable_cores() { return std::max(1U, std::thread::hardware_concurrency()); }

}  // namespace xor_os
