// The closing pause that keeps the console window open until a key is
// pressed.
#pragma once

#include <istream>

#include "console/output.h"

namespace xor_console {

// Flushes `out`, then waits as the Windows command interpreter's PAUSE does:
// for one whole key press typed after the prompt, on a terminal; for one
// character of `in`, the input the parameters were read from, otherwise.
// With `prompt_on_err` the prompt is shown on standard error too, for a
// person at the terminal while `out` goes elsewhere.
void closing_pause(Output& out, std::istream& in, bool prompt_on_err = false);

}  // namespace xor_console
