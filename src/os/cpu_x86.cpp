// x86 processors, with GCC or Clang: asked with cpuid, the system's part
// with xgetbv, as the C library asks before it picks its FMA build.
#include <cpuid.h>

#include "os/cpu.h"

namespace xor_os {

namespace {

constexpr unsigned kFma = 1U << 12;       // leaf 1, ecx
constexpr unsigned kOsxsave = 1U << 27;   // leaf 1, ecx
constexpr unsigned kAvx = 1U << 28;       // leaf 1, ecx
constexpr unsigned kAvx2 = 1U << 5;       // leaf 7, ebx
constexpr unsigned kAvx512f = 1U << 16;   // leaf 7, ebx
constexpr unsigned kAvx512dq = 1U << 17;  // leaf 7, ebx
constexpr unsigned kYmmState = 0x6;       // XCR0: SSE and AVX state saved
constexpr unsigned kZmmState = 0xe6;      // XCR0: and the masks and all of every zmm

unsigned long long xcr0() {
  unsigned eax = 0;
  unsigned edx = 0;
  __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<unsigned long long>(edx) << 32) | eax;
}

// Leaf 7's ebx where leaf 1 says the processor has FMA and AVX and the
// system saves the registers in `state`; 0 otherwise.
unsigned extended_features(unsigned state) {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    return 0;
  }
  const unsigned needed = kFma | kOsxsave | kAvx;
  if ((ecx & needed) != needed || (xcr0() & state) != state) {
    return 0;
  }
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
    return 0;
  }
  return ebx;
}

}  // namespace

bool has_avx2_fma() { return (extended_features(kYmmState) & kAvx2) != 0; }

bool has_avx512() {
  const unsigned needed = kAvx2 | kAvx512f | kAvx512dq;
  return (extended_features(kZmmState) & needed) == needed;
}

}  // namespace xor_os
