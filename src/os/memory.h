// How the allocator hands out memory.
#pragma once

#include <cstddef>

namespace xor_os {

// Has every block of at least `bytes` taken from the system on its own and
// given back to it as soon as it is freed, at this size for good (glibc
// would raise it after the first such block, and keep the later ones in
// the threads' heaps).
void give_back_blocks_from(std::size_t bytes);

}  // namespace xor_os
