#include "network/exp.h"

#include <cassert>
#include <cmath>

#include "network/glibc_exp.h"
#include "network/mingw_exp.h"

namespace xor_net {

double exp_platform(double x) { return std::exp(x); }

bool exp_built(Exp exp) { return exp != Exp::mingw || exp_mingw_built(); }

ExpFunction exp_function(Exp exp) {
  assert(exp_built(exp));
  switch (exp) {
    case Exp::glibc_fma:
      return exp_glibc_fma;
    case Exp::glibc_sse2:
      return exp_glibc_sse2;
    case Exp::mingw:
      return exp_mingw;
    case Exp::platform:
      return exp_platform;
  }
  return exp_platform;
}

}  // namespace xor_net
