// The parameter values of a sweep: single values, ranges OD:DO:KROK, and
// lists of both.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/number.h"

namespace xor_grid {

// One parameter value and its text (the shortest that reads back as it).
using GridValue = xor_text::Value;

struct Range {
  std::vector<GridValue> values;
  std::string error;  // empty when the range was read
};

// A single value, read as the trainer reads its parameters (any number
// strtod takes whole: 0.5, 5e-1, 0x1.4p2, thirty digits), or values
// OD + k*KROK for k = 0, 1, ... up to and including DO, worked out in
// decimal, so 0:1:0.1 gives 0.3 and not 0.30000000000000004, and DO is
// always met exactly when it lies on the grid. For that, OD, DO and KROK are
// decimals of at most 18 significant digits. At most `max_values` values.
// Refused when two neighbouring values would be the same double (a step
// below the resolution at that value).
Range parse_range(std::string_view text, std::size_t max_values);

// Ranges and single values separated by commas ("0.5,1,5" or "0.5,1:3:1"),
// each read by parse_range, in the order written. At most `max_values`
// values in all. Two items that read as one number with a decimal comma
// ("0,5", "2,25", "0,5:1") are refused, with how to write either, and so
// is a longer list with a zero followed by digits alone ("0,5,1,5").
Range parse_list(std::string_view text, std::size_t max_values);

// The check of an option whose value is a list: reads it into `into` and
// says nothing, or says what is wrong with it, the option's name first.
std::function<std::optional<std::string>(const std::string&)> list_check(std::string option,
                                                                         Range& into,
                                                                         std::size_t max_values);

}  // namespace xor_grid
