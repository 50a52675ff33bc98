// The terminal (a console window): whether a stream is one, its width,
// writing to it, and the wait for a key that ends a program's run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <istream>
#include <string_view>

namespace xor_os {

// Whether the stream is a terminal (a console window).
bool is_terminal(std::FILE* stream);

// Writes one block of text to an unbuffered stream in as few system calls
// as the platform allows. False when it could not all be written.
bool write_block(std::FILE* stream, const char* data, std::size_t size);

// How many columns the terminal that `stream` writes to has; 0 when it is
// not a terminal or does not say.
int terminal_width(std::FILE* stream);

// Waits as the Windows command interpreter's PAUSE does: for one whole key
// press typed after the prompt, on a terminal; for one character of `in`,
// the input the parameters were read from, otherwise. `say` adds a text to
// the program's output and flushes it (an empty one only flushes); the
// prompt reaches it, or, on Windows, PAUSE shows its own. With
// `prompt_on_err` the prompt is shown on standard error too, for a person
// at the terminal while the output goes elsewhere.
void pause_for_key(const std::function<void(std::string_view)>& say, std::istream& in,
                   std::string_view prompt, bool prompt_on_err);

}  // namespace xor_os
