// mingw-w64's exp (libmingwex, math/x86/exp.def.h), its x87 sequence run as
// the 32-bit Windows build runs it. This file alone holds x87 instructions;
// it is compiled for x86 processors, 32- and 64-bit, with GCC or Clang.
#include <cmath>
#include <cstdint>
#include <limits>

#include "network/mingw_exp.h"

namespace xor_net {

namespace {

// The routine's bounds: above the first the result overflows, below the
// second it is 0.
constexpr double kMaxLog = 7.09782712893383996843E2;
constexpr double kMinLog = -7.45133219101941108420E2;

// ln 2 in two parts, as the routine keeps them, 1/ln 2's head and the rest.
const long double kC0 = 1.44268798828125L;
const long double kC1 = 7.05260771340735992468e-6L;

// The control word the Windows build's programs run with: mingw-w64's
// start-up code runs fninit, so every exception masked, rounding to
// nearest and the 64-bit significand (0x037f), not the 53 bits Microsoft's
// own start-up sets.
constexpr std::uint16_t kControl = 0x037f;
// The same rounding toward zero, for the two frndint.
constexpr std::uint16_t kChopped = kControl | 0x0c00;

// e^x for finite x between the bounds, in the unit's extended format;
// only while the control word is kControl.
long double x87_exp(long double x) {
  const std::uint16_t control = kControl;
  const std::uint16_t chopped = kChopped;
  long double result = 0.0L;
  // The routine's own instructions, each comment its stack's depth and top.
  asm volatile(
      "fldl2e\n\t"              // 1  log2(e)
      "fmul %%st(1), %%st\n\t"  // 1  x log2(e)
      "fldcw %[chopped]\n\t"
      "frndint\n\t"              // 1  i
      "fld %%st(1)\n\t"          // 2  x
      "frndint\n\t"              // 2  xi
      "fldcw %[control]\n\t"     //
      "fld %%st(1)\n\t"          // 3  i
      "fldt %[c0]\n\t"           // 4  c0
      "fld %%st(2)\n\t"          // 5  xi
      "fmul %%st(1), %%st\n\t"   // 5  c0 xi
      "fsubp %%st, %%st(2)\n\t"  // 4  f = c0 xi - i
      "fld %%st(4)\n\t"          // 5  x
      "fsub %%st(3), %%st\n\t"   // 5  xf = x - xi
      "fmulp %%st, %%st(1)\n\t"  // 4  c0 xf
      "faddp %%st, %%st(1)\n\t"  // 3  f = f + c0 xf
      "fldt %[c1]\n\t"           // 4  c1
      "fmul %%st(4), %%st\n\t"   // 4  c1 x
      "faddp %%st, %%st(1)\n\t"  // 3  f = f + c1 x
      "f2xm1\n\t"                // 3  2^f - 1
      "fld1\n\t"                 // 4  1
      "faddp\n\t"                // 3  2^f
      "fstp %%st(1)\n\t"         // 2
      "fscale\n\t"               // 2  2^f 2^i
      "fstp %%st(1)\n\t"         // 1
      "fstp %%st(1)\n\t"         // 0  the result in place of x
      : "=t"(result)
      : "0"(x), [c0] "m"(kC0), [c1] "m"(kC1), [control] "m"(control), [chopped] "m"(chopped));
  return result;
}

// The routine rounded to a double under kControl, as its fstpl rounds it.
// Loading a control word costs as much as the routine itself, so it is
// loaded only when the caller's differs (x86-64 Linux runs with kControl).
double x87_exp_as_windows(double x) {
  const auto caller = static_cast<std::uint16_t>(x87_control_word());
  if (caller == kControl) {
    return static_cast<double>(x87_exp(x));
  }
  const std::uint16_t control = kControl;
  asm volatile("fldcw %0" : : "m"(control));
  double result = static_cast<double>(x87_exp(x));
  // The rounded result in memory before the caller's word is back.
  asm volatile("fldcw %1" : "+m"(result) : "m"(caller));
  return result;
}

}  // namespace

bool exp_mingw_built() { return true; }

int x87_control_word() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

double exp_mingw(double x) {
  if (std::isnan(x)) {
    return x + x;  // quietened, as loading it into the unit does
  }
  if (std::isinf(x)) {
    return std::signbit(x) ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (x == 0.0) {
    return 1.0;
  }
  if (x > kMaxLog) {
    return std::numeric_limits<double>::infinity();
  }
  if (x < kMinLog) {
    return 0.0;
  }
  // Rounded once, from the extended result, as the routine's fstpl does.
  return x87_exp_as_windows(x);
}

}  // namespace xor_net
