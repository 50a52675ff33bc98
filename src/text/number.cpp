#include "text/number.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace xor_text {

Number read_number(std::string_view word) {
  // strtod reads up to a NUL: a copy holds the word, and a NUL inside it is
  // then a character the number does not take.
  const std::string text(word);
  if (text.empty()) {
    return {Reading::not_a_number, 0.0};
  }
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) {
    return {Reading::not_a_number, 0.0};
  }
  // strtod also flags results that are merely subnormal; refuse only what
  // cannot be held at all: overflow, or underflow all the way to zero.
  if (errno == ERANGE && (std::isinf(value) || value == 0.0)) {
    return {Reading::out_of_range, 0.0};
  }
  if (!std::isfinite(value)) {
    return {Reading::not_a_number, 0.0};
  }
  return {Reading::number, value};
}

std::optional<double> parse_number(std::string_view word) {
  const Number n = read_number(word);
  return n.reading == Reading::number ? std::optional<double>(n.value) : std::nullopt;
}

std::string why_not_a_number(Reading reading) {
  return reading == Reading::out_of_range ? "nie miesci sie w liczbach typu double"
                                          : "nie jest liczba";
}

std::string shortest_text(double value) {
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), end.ptr);
  // The shortest form reads back as the same double wherever strtod rounds
  // correctly; where it would not, 17 significant digits always do.
  if (parse_number(text) != value) {
    const auto exact = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::general, 17);
    text.assign(buffer.data(), exact.ptr);
  }
  return text;
}

std::string hex(std::uint64_t value, std::size_t digits) {
  std::array<char, 16> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
  const std::string text(buffer.data(), end.ptr);
  return text.size() < digits ? std::string(digits - text.size(), '0') + text : text;
}

}  // namespace xor_text
