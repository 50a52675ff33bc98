#include <malloc.h>

#include <climits>

#include "os/memory.h"

namespace xor_os {

void give_back_blocks_from(std::size_t bytes) {
  (void)mallopt(M_MMAP_THRESHOLD, bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes));
}

}  // namespace xor_os
