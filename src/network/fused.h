// a * b + c rounded once, as a fused multiply-add gives it, for the copy of
// glibc's FMA build of exp.
#pragma once

namespace xor_net {

// From plain double steps: the exact product and sum, their low parts added
// rounding to odd, then one rounding to nearest (Boldo and Melquiond's
// emulated FMA; in glibc_exp.cpp, beside its one user). Exact where no
// product or sum overflows or leaves the normal range, as none of the
// copy's does.
double fma_emulated(double a, double b, double c);

// The correctly rounded a * b + c of this build: the C library's fma where
// that is right, fma_emulated() where it is not (mingw-w64's). CMake picks
// the file.
double fma_exact(double a, double b, double c);

}  // namespace xor_net
