// The terminal (a console window): whether a stream is one, its width,
// writing to it, and the closing pause.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>

#include "console/output.h"

namespace xor_console {

// Whether the stream is a terminal (a console window).
bool is_terminal(std::FILE* stream);

// Writes one block of text to an unbuffered stream in as few system calls
// as the platform allows. False when it could not all be written.
bool write_block(std::FILE* stream, const char* data, std::size_t size);

// The closing pause that keeps the console window open until a key is
// pressed. Flushes `out`, then waits as the Windows command interpreter's PAUSE does:
// for one whole key press typed after the prompt, on a terminal; for one
// character of `in`, the input the parameters were read from, otherwise.
// With `prompt_on_err` the prompt is shown on standard error too, for a
// person at the terminal while `out` goes elsewhere.
void closing_pause(Output& out, std::istream& in, bool prompt_on_err = false);

// How many columns the terminal that `stream` writes to has; 0 when it is
// not a terminal or does not say.
int terminal_width(std::FILE* stream);

}  // namespace xor_console
