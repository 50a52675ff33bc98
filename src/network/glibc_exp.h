// Exact copies of the double exp of the GNU C library (2.28 and later) as
// x86-64 runs it. glibc builds one table-driven routine twice and picks one
// at start by the processor: a build for FMA, chosen with FMA and AVX2, and
// the plain SSE2 one. They differ only in which multiply-adds are fused, and
// so in the last bit of some results. Each copy here repeats its build's
// operations in the same order, with the same fusions, so that a run under
// either arithmetic can be reproduced on any machine.
#pragma once
#include <cstdint>

namespace xor_net {

// The routine's table and constants, shared with its vector form.
namespace glibc {
constexpr int kTableBits = 7;
constexpr std::uint64_t kTableSize = 1U << kTableBits;
constexpr double kInvLn2N = 0x1.71547652b82fep0 * kTableSize;
constexpr double kNegLn2hiN = -0x1.62e42fefa0000p-8;
constexpr double kNegLn2loN = -0x1.cf79abc9e3b3ap-47;
constexpr double kShift = 0x1.8p52;
constexpr double kC2 = 0x1.ffffffffffdbdp-2;
constexpr double kC3 = 0x1.555555555543cp-3;
constexpr double kC4 = 0x1.55555cf172b91p-5;
constexpr double kC5 = 0x1.1111167a4d017p-7;
// The biased exponents between which the main formula holds without any
// care: |x| from 2^-54 up to (not including) 512.
constexpr std::uint32_t kTopSmall = 0x3c9;
constexpr std::uint32_t kTopLarge = 0x408;
// 2^(k/N) ~= H[k] * (1 + T[k]) for k in [0, N): kTable[2k] holds the bits
// of T[k], kTable[2k + 1] those of H[k] less k/N in the exponent.
extern const std::uint64_t kTable[2 * kTableSize];
}  // namespace glibc

// glibc's FMA build, as libm runs it on a processor with FMA and AVX2.
double exp_glibc_fma(double x);
// glibc's plain SSE2 build, as libm runs it on any other x86-64 processor
// (and its AVX build, which differs from it only in instruction encoding).
double exp_glibc_sse2(double x);

}  // namespace xor_net
