// The closing pause that keeps the console window open until a key is pressed.
#pragma once

#include <istream>

#include "console/output.h"

namespace xor_console {

// Flushes `out`, then waits as the Windows command interpreter's PAUSE does.
// `in` is the input the parameters were read from.
void closing_pause(Output& out, std::istream& in);

}  // namespace xor_console
