// Reading the two training parameters from the user.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/output.h"

namespace xor_console {

// Longest word kept in full; the rest of a longer word is read and dropped,
// so no input can make memory grow.
constexpr std::size_t kMaxWord = 256;

struct Word {
  std::string text;       // at most kMaxWord characters
  bool too_long = false;  // the word went on past kMaxWord characters
};

// Skips white space and reads one whitespace-separated word. The character
// that ends the word stays in the stream. Nothing when input ends first.
// A UTF-8 byte-order mark at the very start of the stream is skipped.
std::optional<Word> read_word(std::istream& in);

// Shows the prompt and reads one parameter, a word that is wholly one number
// as xor_text::parse_number reads it. A word that is not a number is
// named on `err`, the rest of its line is dropped and the prompt is shown
// again. Nothing, after a message on `err`, when input ends first. With
// `prompt_on_err` the prompt is shown on `err` too, for a person who types
// the answer while `out` goes elsewhere. `source`, when given, is the C
// stream `in` reads through (stdin for std::cin): a read it failed is
// named as such, not as the end of input.
std::optional<double> ask_parameter(std::istream& in, Output& out, std::ostream& err,
                                    std::string_view prompt, bool prompt_on_err = false,
                                    std::FILE* source = nullptr);

}  // namespace xor_console
