// What the trainer answers to arguments on its command line. It takes its
// two numbers from standard input, as the questions ask for them; of
// options it knows only --help and --version, as every tool does.
#pragma once

#include <cstdio>
#include <optional>

namespace xor_console {

// With no arguments, nothing: the dialogue runs. Otherwise the status to
// end with: 0 once --help (-h) or --version is answered on `out` ("NAME
// VERSION"), 1 when that cannot be written, 2 for anything else, with a
// message on `err` saying where the numbers go.
std::optional<int> answer_arguments(int argc, const char* const* argv, const char* version,
                                    std::FILE* out, std::FILE* err);

}  // namespace xor_console
