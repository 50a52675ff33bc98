// The parameter ranges of a sweep: OD:DO:KROK, or a single value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xor_grid {

// One parameter value and its text: the shortest decimal that reads back as
// `value`, so typing `text` into the trainer gives exactly `value`.
struct GridValue {
  double value;
  std::string text;
};

struct Range {
  std::vector<GridValue> values;
  std::string error;  // empty when the range was read
};

// Values OD + k*KROK for k = 0, 1, ... up to and including DO, worked out in
// decimal, so 0:1:0.1 gives 0.3 and not 0.30000000000000004, and DO is
// always met exactly when it lies on the grid. A single value is a range of
// one. At most `max_values` values. Refused when two neighbouring values
// would be the same double (a step below the resolution at that value).
Range parse_range(std::string_view text, std::size_t max_values);

// Ranges and single values separated by commas ("0.5,1,5" or "0.5,1:3:1"),
// each read by parse_range, in the order written. At most `max_values`
// values in all.
Range parse_list(std::string_view text, std::size_t max_values);

// The shortest text that reads back as `value`: "0.3", "1e+300", "1e-05".
std::string value_text(double value);

}  // namespace xor_grid
