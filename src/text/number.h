// Numbers as every program here reads them from text: whole words as the C
// library's strtod reads them in the C locale, finite doubles only. The
// trainer reads its parameters by this and the tools their values, so a
// value one of them takes, the others take too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xor_text {

enum class Reading {
  number,        // a finite double, subnormal ones included
  not_a_number,  // not wholly one number: "0,5", "abc", "", "nan", "inf"
  out_of_range,  // a number no double holds: 1e400, or 1e-400 that would be 0
};

struct Number {
  Reading reading;
  double value;  // when reading is Reading::number
};

// "0.5", "5e-1", "+5", "-3", "0x1.4p2", a decimal of any length, ...
Number read_number(std::string_view word);

// Gives the value of a word that is wholly one number, or nothing.
std::optional<double> parse_number(std::string_view word);

// Why a word that is no number is refused, as the messages put it after the
// word: "nie jest liczba" or "nie miesci sie w liczbach typu double".
std::string why_not_a_number(Reading reading);

// Writes the shortest text that reads back as `value`: "0.3", "1e+300",
// "1e-05".
std::string shortest_text(double value);

// Writes `value` in lowercase hexadecimal, `digits` long with leading zeros (or
// as long as it needs): "0a", "44b8e0ef54822f6e".
std::string hex(std::uint64_t value, std::size_t digits);

// A parameter value and its text, the shortest that reads back as `value`:
// typing `text` into the trainer gives exactly `value`.
struct Value {
  double value;
  std::string text;
};

}  // namespace xor_text
