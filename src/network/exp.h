// These are the exp routines a network can be trained under. The trainer calls
// the platform's own; the tools can also train as a machine with another C
// library would, through an exact copy of that library's exp.
#pragma once

namespace xor_net {

// Names the routine: this platform's exp, or the copy of a known one.
enum class Exp {
  platform,    // the C library's exp, as the trainer calls it
  glibc_fma,   // glibc's FMA build (x86-64 with AVX2 and FMA, and AArch64)
  glibc_sse2,  // glibc's plain SSE2 build (other x86-64 processors)
  mingw,       // mingw-w64's x87 routine (the 32-bit Windows build)
};

using ExpFunction = double (*)(double);

// Calls the C library's exp as the trainer calls it.
double exp_platform(double x);

// Tells whether this build has the routine (the x87 copy needs an x86 unit).
bool exp_built(Exp exp);

// Gives the function that computes `exp`; only where exp_built(exp).
ExpFunction exp_function(Exp exp);

}  // namespace xor_net
