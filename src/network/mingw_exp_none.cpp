// Builds for processors without an x87 unit: no copy of mingw-w64's exp,
// and this is never called.
#include <cstdlib>

#include "network/mingw_exp.h"

namespace xor_net {

bool exp_mingw_built() { return false; }

double exp_mingw(double /*x*/) { std::abort(); }

int x87_control_word() { return -1; }

}  // namespace xor_net
