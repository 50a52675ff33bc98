// An exact copy of mingw-w64's double exp, as the 32-bit Windows build runs
// it: the x87 routine of its runtime (libmingwex), linked into the .exe,
// computing in the unit's 80-bit registers with the control word that
// runtime sets at start. Built only where there is an x87 unit to run it.
#pragma once

namespace xor_net {

// True when this build has the copy.
bool exp_mingw_built();

// mingw-w64's exp; only where exp_mingw_built().
double exp_mingw(double x);

// The x87 control word this process runs with now, or -1 without an x87
// unit: tells which precision a build's own start-up code chose.
int x87_control_word();

}  // namespace xor_net
