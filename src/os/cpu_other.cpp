// Processors (or compilers) the program has no faster path for.
#include "os/cpu.h"

namespace xor_os {

bool has_avx2_fma() { return false; }

bool has_avx512() { return false; }

}  // namespace xor_os
