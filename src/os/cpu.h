// What the processor offers beyond the build's baseline, as far as the
// system lets programs use it.
#pragma once

namespace xor_os {

// True when four-double AVX2 instructions and fused multiply-adds can run
// here: the processor has them and the system saves their registers.
bool has_avx2_fma();

// True when eight-double AVX-512 instructions (F and DQ) can run here, and
// AVX2 with FMA too: the processor has them and the system saves the
// registers and masks.
bool has_avx512();

}  // namespace xor_os
