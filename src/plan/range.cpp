#include "plan/range.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "text/number.h"
#include "text/quote.h"

namespace xor_grid {

namespace {

// digits * 10^exponent, exactly.
struct Decimal {
  std::int64_t digits;
  int exponent;
};

// Far beyond any double's, small enough to add up in an int.
constexpr int kMaxExponent = 100000;
constexpr int kMaxDigits = 18;  // significant digits that fit in 64 bits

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
  if (at != s.size() || exponent < -3 * kMaxExponent || exponent > kMaxExponent) {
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

Range not_a_number(std::string_view word, xor_text::Reading reading) {
  return failed(xor_text::quote(word) + " " + xor_text::why_not_a_number(reading) +
                " (np. 0.5 albo 5e-1; separatorem dziesietnym jest kropka)");
}

// A single value, as the trainer would read it.
Range one_value(std::string_view text) {
  const xor_text::Number n = xor_text::read_number(text);
  if (n.reading != xor_text::Reading::number) {
    return not_a_number(text, n.reading);
  }
  return Range{{{n.value, xor_text::shortest_text(n.value)}}, ""};
}

// The OD, DO and KROK of a range as exact decimals, or why not.
std::optional<std::array<Decimal, 3>> range_decimals(std::string_view text,
                                                     const std::vector<std::string_view>& parts,
                                                     Range& refused) {
  std::array<Decimal, 3> numbers{};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // The ends must be doubles; a step need only be a decimal.
    const xor_text::Number n = xor_text::read_number(parts[k]);
    if (n.reading == xor_text::Reading::not_a_number ||
        (k < 2 && n.reading == xor_text::Reading::out_of_range)) {
      refused = not_a_number(parts[k], n.reading);
      return std::nullopt;
    }
    const std::optional<Decimal> d = parse_decimal(parts[k]);
    if (!d) {
      refused = failed("zakres " + xor_text::quote(text) + " liczy sie dokladnie w ulamkach " +
                       "dziesietnych, a " + xor_text::quote(parts[k]) +
                       " nie jest takim ulamkiem o najwyzej 18 cyfrach znaczacych (np. 0.5 albo "
                       "5e-1); pojedyncza wartosc moze byc dowolna liczba");
      return std::nullopt;
    }
    numbers.at(k) = *d;
  }
  return numbers;
}

// The values a + k*s (k = 0, 1, ...) up to b, all at 10^exponent, of the
// range `text`; b >= a and s > 0.
Range range_values(std::string_view text, std::int64_t a, std::int64_t b, std::int64_t s,
                   int exponent, std::size_t max_values) {
  // b - a as unsigned cannot overflow, since b >= a.
  const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  const std::uint64_t count = span / static_cast<std::uint64_t>(s) + 1;
  // a + k*s lies between a and b, so it fits.
  auto decimal = [&](std::uint64_t k) {
    return scientific(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) +
                                                k * static_cast<std::uint64_t>(s)),
                      exponent);
  };
  auto below_resolution = [&](const std::string& at) {
    return failed("krok zakresu " + xor_text::quote(text) +
                  " jest ponizej rozdzielczosci liczb double przy wartosci " + at +
                  ": dwie sasiednie wartosci bylyby ta sama liczba");
  };
  // The resolution is coarsest at an end, so a step too fine shows there
  // first, before the count of values is judged.
  if (count > 1) {
    for (const std::uint64_t k : {std::uint64_t{0}, count - 2}) {
      const std::optional<double> v = xor_text::parse_number(decimal(k));
      if (v && v == xor_text::parse_number(decimal(k + 1))) {
        return below_resolution(xor_text::shortest_text(*v));
      }
    }
  }
  if (count > max_values) {
    return failed("zakres " + xor_text::quote(text) + " ma ponad " + std::to_string(max_values) +
                  " wartosci");
  }
  Range range;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::string text_k = decimal(k);
    const std::optional<double> value = xor_text::parse_number(text_k);
    if (!value) {
      return failed("zakres " + xor_text::quote(text) +
                    " siega wartosci, ktora nie miesci sie w liczbach typu double");
    }
    if (!range.values.empty() && range.values.back().value == *value) {
      return below_resolution(range.values.back().text);
    }
    range.values.push_back({*value, xor_text::shortest_text(*value)});
  }
  return range;
}

}  // namespace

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
    return failed("zakres " + xor_text::quote(text) +
                  " ma miec postac OD:DO:KROK albo byc jedna wartoscia");
  }
  if (parts.size() == 1) {
    return one_value(text);
  }
  Range refused;
  const std::optional<std::array<Decimal, 3>> numbers = range_decimals(text, parts, refused);
  if (!numbers) {
    return refused;
  }
  const auto [from, to, step] = *numbers;
  if (step.digits <= 0) {
    return failed("krok zakresu " + xor_text::quote(text) + " musi byc dodatni");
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
    return failed("zakres " + xor_text::quote(text) + " ma za duzo cyfr, by wyliczyc go dokladnie");
  }
  if (*b < *a) {
    return failed("w zakresie " + xor_text::quote(text) + " DO jest mniejsze niz OD");
  }
  return range_values(text, *a, *b, *s, exponent, max_values);
}

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// Two items that read as one number with a decimal comma, as Polish
// settings write it: "0,5", "-2,25", "0,5e-1", and "0,5:1" (meant as
// 0.5:1, a range without its step). Two whole numbers too, "1,2": which of
// 1.2 or the list is meant cannot be told, and a wrong guess would sweep
// other values in silence. Lists of more items ("1,2,3"), with a point
// ("0.5,1") or with a whole range ("1,2:4:1") are plainly lists.
bool decimal_comma(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    return false;
  }
  std::string_view whole = text.substr(0, comma);
  if (!whole.empty() && (whole[0] == '+' || whole[0] == '-')) {
    whole.remove_prefix(1);
  }
  const std::string_view after = text.substr(comma + 1);
  const std::size_t colon = after.find(':');
  if (colon != std::string_view::npos && after.find(':', colon + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view fraction = after.substr(0, std::min(colon, after.find_first_of("eE")));
  return all_digits(whole) && all_digits(fraction);
}

bool leading_zero(std::string_view item) {
  if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
    item.remove_prefix(1);
  }
  return all_digits(item) && item[0] == '0';
}

// In a longer list, an item "0" (or "00", "-0") followed by digits alone,
// as "0,5,1,5" or "1,0,5": a zero is seldom swept as a whole number next to
// another, while 0.5 written with a comma is common. The pair, or empty.
std::string_view comma_pair(std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      return {};
    }
    const std::size_t next = text.find(',', comma + 1);
    const std::string_view after = text.substr(comma + 1, next - (comma + 1));
    if (leading_zero(text.substr(start, comma - start)) && all_digits(after)) {
      return text.substr(start, next - start);
    }
    start = comma + 1;
  }
}

}  // namespace

Range parse_list(std::string_view text, std::size_t max_values) {
  const std::string_view pair = decimal_comma(text) ? text : comma_pair(text);
  if (!pair.empty()) {
    const std::size_t comma = pair.find(',');
    std::string number(pair);
    number[comma] = '.';
    const std::string two =
        std::string(pair.substr(0, comma)) + ".0" + std::string(pair.substr(comma));
    return failed((pair.size() == text.size() ? "" : xor_text::quote(text) + ": ") +
                  xor_text::quote(pair) +
                  " wyglada na liczbe z przecinkiem dziesietnym: liczbe pisze sie z kropka (" +
                  xor_text::quote(number) + "), a dwie wartosci tak, by jedna miala kropke (" +
                  xor_text::quote(two) + ")");
  }
  Range list;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma - start);
    Range range = parse_range(item, max_values);
    if (!range.error.empty()) {
      return range;
    }
    if (list.values.size() + range.values.size() > max_values) {
      return failed("lista " + xor_text::quote(text) + " ma ponad " + std::to_string(max_values) +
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

std::function<std::optional<std::string>(const std::string&)> list_check(std::string option,
                                                                         Range& into,
                                                                         std::size_t max_values) {
  return [option = std::move(option), &into, max_values](const std::string& text) {
    into = parse_list(text, max_values);
    return into.error.empty() ? std::nullopt
                              : std::optional<std::string>(option + ": " + into.error);
  };
}

}  // namespace xor_grid
