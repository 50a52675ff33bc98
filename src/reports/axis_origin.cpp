#include "reports/axis_origin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "picture/svg.h"

namespace xor_grid {

std::string power_text(int e) {
  static const char* const kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string text = e < 0 ? "10⁻" : "10";
  for (const char d : std::to_string(std::abs(e))) {
    text += kDigits[d - '0'];
  }
  return text;
}

namespace {

// q × 10^k written out in decimal: "5.5" for 55 and -1.
std::string decimal(std::int64_t q, int k) {
  const bool negative = q < 0;
  std::string digits = std::to_string(negative ? -q : q);
  if (k >= 0) {
    digits += std::string(static_cast<std::size_t>(k), '0');
  } else {
    const auto decimals = static_cast<std::size_t>(-k);
    if (digits.size() <= decimals) {
      digits.insert(0, decimals - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - decimals, ".");
    while (digits.back() == '0') {
      digits.pop_back();
    }
    if (digits.back() == '.') {
      digits.pop_back();
    }
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

std::optional<OriginAxis> origin_axis(const std::vector<GridValue>& values, double length,
                                      double room, const std::string& name) {
  if (values.size() < 3) {
    return std::nullopt;
  }
  const double first = values.front().value;
  const double last = values.back().value;
  const double low = std::min(first, last);
  const double high = std::max(first, last);
  const double span = high - low;
  if (!(span > 0) || std::max(std::abs(low), std::abs(high)) < span * 1e6) {
    return std::nullopt;
  }
  // The labels' places are reckoned along a straight axis: evenly spaced
  // values only.
  const double step = (last - first) / static_cast<double>(values.size() - 1);
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!(std::abs(values[k].value - (first + static_cast<double>(k) * step)) <=
          std::abs(step) * 1e-3)) {
      return std::nullopt;
    }
  }
  // The unit: the span's power of ten. The origin: the multiple of the
  // coarsest power of ten that still falls within the values, nearest to
  // their middle; one of the unit's always does.
  const int e = static_cast<int>(std::floor(std::log10(span)));
  const double middle = low + span / 2;
  std::string origin;
  double at = 0;
  for (int k = e + 6; k >= e && origin.empty(); --k) {
    const auto q = static_cast<std::int64_t>(std::llround(middle / std::pow(10.0, k)));
    const std::string text = decimal(q, k);
    const double value = std::strtod(text.c_str(), nullptr);
    if (value >= low && value <= high) {
      origin = text;
      at = value;
    }
  }
  if (origin.empty()) {
    return std::nullopt;
  }
  const double unit = std::pow(10.0, e);
  const double n = static_cast<double>(values.size());
  const double spread = length * (n - 1) / n;
  const int most = std::min(11, static_cast<int>(std::floor(spread / room)) + 1);
  OriginAxis axis;
  // Differences of values this close to one another are exact.
  for (const xor_picture::Tick& t :
       xor_picture::linear_ticks((low - at) / unit, (high - at) / unit, most)) {
    if (t.label.empty()) {
      return std::nullopt;
    }
    const double offset = t.value * unit;
    const std::string sign = t.value > 0 ? "+" : "";
    axis.labels.push_back(
        {(offset - (first - at)) / (last - first) * (n - 1) + 0.5, sign + t.label, true});
  }
  if (axis.labels.size() < 2) {
    return std::nullopt;
  }
  axis.title = name + " = " + origin + " + podpis × " + power_text(e);
  return axis;
}

void use_origin(const std::vector<GridValue>& values, double length, double room,
                std::vector<AxisLabel>& labels, std::string& title) {
  if (std::optional<OriginAxis> o = origin_axis(values, length, room, title)) {
    labels = std::move(o->labels);
    title = std::move(o->title);
  }
}

}  // namespace xor_grid
