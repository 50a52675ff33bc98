// mingw-w64, whose fma is not correctly rounded (its source says so: the
// product of the halves keeps an error in the last place): the emulated one.
#include "network/fused.h"

namespace xor_net {

double fma_exact(double a, double b, double c) { return fma_emulated(a, b, c); }

}  // namespace xor_net
