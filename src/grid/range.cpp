#include "grid/range.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "cli/quote.h"
#include "console/input.h"

namespace xor_grid {

namespace {

// digits * 10^exponent, exactly.
struct Decimal {
  std::int64_t digits;
  int exponent;
};

constexpr int kMaxExponent = 400;  // beyond any double, yet short enough to spell out
constexpr int kMaxDigits = 18;     // significant digits that fit in 64 bits

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-]digits[.digits][(e|E)[+-]digits], with at least one digit before the
// exponent. Zeros that do not change the value (leading, trailing, or after
// the point) are not counted among the significant digits.
std::optional<Decimal> parse_decimal(std::string_view s) {
  std::size_t at = 0;
  bool negative = false;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    negative = s[at] == '-';
    ++at;
  }
  std::int64_t digits = 0;
  int significant = 0;
  int exponent = 0;
  int zeros = 0;  // zeros read after the last nonzero digit, not yet in `digits`
  bool any_digit = false;
  bool after_point = false;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (c == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (!is_digit(c)) {
      break;
    }
    any_digit = true;
    // Every digit moves the value one place; a zero is only taken into
    // `digits` once a nonzero digit follows it.
    if (after_point) {
      --exponent;
    }
    if (c == '0') {
      if (digits != 0) {
        ++zeros;
        ++exponent;
      }
      continue;
    }
    significant += zeros + 1;
    if (significant > kMaxDigits) {
      return std::nullopt;
    }
    for (; zeros > 0; --zeros) {
      digits *= 10;
      --exponent;
    }
    digits = digits * 10 + (c - '0');
  }
  if (!any_digit) {
    return std::nullopt;
  }
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    bool negative_exponent = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
      negative_exponent = s[at] == '-';
      ++at;
    }
    if (at == s.size()) {
      return std::nullopt;
    }
    int written = 0;
    for (; at < s.size() && is_digit(s[at]); ++at) {
      written = written * 10 + (s[at] - '0');
      if (written > kMaxExponent) {
        return std::nullopt;
      }
    }
    exponent += negative_exponent ? -written : written;
  }
  if (at != s.size() || exponent < -2 * kMaxExponent || exponent > kMaxExponent) {
    return std::nullopt;
  }
  return Decimal{negative ? -digits : digits, digits == 0 ? 0 : exponent};
}

// d's digits at a lower exponent, or nothing when they no longer fit.
std::optional<std::int64_t> digits_at(const Decimal& d, int exponent) {
  std::int64_t v = d.digits;
  for (int e = d.exponent; e > exponent; --e) {
    if (v > std::numeric_limits<std::int64_t>::max() / 10 ||
        v < std::numeric_limits<std::int64_t>::min() / 10) {
      return std::nullopt;
    }
    v *= 10;
  }
  return v;
}

// digits * 10^exponent as strtod reads it.
std::string scientific(std::int64_t digits, int exponent) {
  return std::to_string(digits) + "e" + std::to_string(exponent);
}

Range failed(std::string message) { return Range{{}, std::move(message)}; }

}  // namespace

std::string value_text(double value) {
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), end.ptr);
  // The shortest form reads back as the same double wherever strtod rounds
  // correctly; where it would not, 17 significant digits always do.
  if (xor_console::parse_number(text) != value) {
    const auto exact = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::general, 17);
    text.assign(buffer.data(), exact.ptr);
  }
  return text;
}

Range parse_range(std::string_view text, std::size_t max_values) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) {
      break;
    }
    start = colon + 1;
  }
  if (parts.size() != 1 && parts.size() != 3) {
    return failed("zakres " + xor_cli::quote(text) +
                  " ma miec postac OD:DO:KROK albo byc jedna wartoscia");
  }
  std::vector<Decimal> numbers;
  for (const std::string_view part : parts) {
    const std::optional<Decimal> d = parse_decimal(part);
    if (!d) {
      return failed(xor_cli::quote(part) +
                    " nie jest liczba dziesietna (np. 0.5 albo 5e-1; separatorem jest kropka, "
                    "najwyzej 18 cyfr znaczacych)");
    }
    numbers.push_back(*d);
  }
  const Decimal from = numbers[0];
  const Decimal to = parts.size() == 3 ? numbers[1] : from;
  const Decimal step = parts.size() == 3 ? numbers[2] : Decimal{1, from.exponent};

  if (step.digits <= 0) {
    return failed("krok zakresu " + xor_cli::quote(text) + " musi byc dodatni");
  }
  // A zero fits at any exponent, so only the others set the common one.
  int exponent = step.exponent;
  for (const Decimal& d : {from, to}) {
    if (d.digits != 0) {
      exponent = std::min(exponent, d.exponent);
    }
  }
  const std::optional<std::int64_t> a = digits_at(from, exponent);
  const std::optional<std::int64_t> b = digits_at(to, exponent);
  const std::optional<std::int64_t> s = digits_at(step, exponent);
  if (!a || !b || !s) {
    return failed("zakres " + xor_cli::quote(text) + " ma za duzo cyfr, by wyliczyc go dokladnie");
  }
  if (*b < *a) {
    return failed("w zakresie " + xor_cli::quote(text) + " DO jest mniejsze niz OD");
  }
  // b - a as unsigned cannot overflow, since b >= a.
  const std::uint64_t span = static_cast<std::uint64_t>(*b) - static_cast<std::uint64_t>(*a);
  const std::uint64_t count = span / static_cast<std::uint64_t>(*s) + 1;
  // a + k*s lies between a and b, so it fits.
  auto decimal = [&](std::uint64_t k) {
    return scientific(static_cast<std::int64_t>(static_cast<std::uint64_t>(*a) +
                                                k * static_cast<std::uint64_t>(*s)),
                      exponent);
  };
  auto below_resolution = [&](const std::string& at) {
    return failed("krok zakresu " + xor_cli::quote(text) +
                  " jest ponizej rozdzielczosci liczb double przy wartosci " + at +
                  ": dwie sasiednie wartosci bylyby ta sama liczba");
  };
  // The resolution is coarsest at an end, so a step too fine shows there
  // first, before the count of values is judged.
  if (count > 1) {
    for (const std::uint64_t k : {std::uint64_t{0}, count - 2}) {
      const std::optional<double> v = xor_console::parse_number(decimal(k));
      if (v && v == xor_console::parse_number(decimal(k + 1))) {
        return below_resolution(value_text(*v));
      }
    }
  }
  if (count > max_values) {
    return failed("zakres " + xor_cli::quote(text) + " ma ponad " + std::to_string(max_values) +
                  " wartosci");
  }
  Range range;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::string text_k = decimal(k);
    const std::optional<double> value = xor_console::parse_number(text_k);
    if (!value) {
      return failed("wartosc " + xor_cli::quote(text_k) + " nie miesci sie w liczbach typu double");
    }
    if (!range.values.empty() && range.values.back().value == *value) {
      return below_resolution(range.values.back().text);
    }
    range.values.push_back({*value, value_text(*value)});
  }
  return range;
}

Range parse_list(std::string_view text, std::size_t max_values) {
  Range list;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma - start);
    Range range = parse_range(item, max_values);
    if (!range.error.empty()) {
      return range;
    }
    if (list.values.size() + range.values.size() > max_values) {
      return failed("lista " + xor_cli::quote(text) + " ma ponad " + std::to_string(max_values) +
                    " wartosci");
    }
    for (GridValue& v : range.values) {
      list.values.push_back(std::move(v));
    }
    if (comma == std::string_view::npos) {
      return list;
    }
    start = comma + 1;
  }
}

}  // namespace xor_grid
