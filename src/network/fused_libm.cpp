// C libraries whose fma is correctly rounded (glibc, Microsoft's).
#include <cmath>

#include "network/fused.h"

namespace xor_net {

double fma_exact(double a, double b, double c) { return std::fma(a, b, c); }

}  // namespace xor_net
