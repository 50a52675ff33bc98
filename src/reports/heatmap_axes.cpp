// Where a heatmap's axes are named: every value, round numbers, or every
// so many values.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "picture/svg.h"
#include "reports/heatmap.h"

namespace xor_grid {

namespace {

// Every how many values an axis is labelled, so that labels `room` apart do
// not overlap.
std::size_t label_step(double cell, double room) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(room / cell)));
}

// Whether the values step evenly from the first to the last, as a range's do.
bool evenly_spaced(const std::vector<GridValue>& values) {
  const double step = values[1].value - values[0].value;
  for (std::size_t k = 1; k < values.size(); ++k) {
    const double d = values[k].value - values[k - 1].value;
    if (!(std::abs(d - step) <= std::abs(step) * 1e-6)) {
      return false;
    }
  }
  return step != 0;
}

// Round numbers along an evenly spaced axis, or nothing when they would be
// long numbers (values far from zero against their span) rather than round.
std::vector<AxisLabel> round_labels(const std::vector<GridValue>& values, double length,
                                    double room) {
  const double first = values.front().value;
  const double last = values.back().value;
  const double low = std::min(first, last);
  const double high = std::max(first, last);
  if (!(std::max(std::abs(low), std::abs(high)) < (high - low) * 1e6)) {
    return {};
  }
  const double n = static_cast<double>(values.size());
  const double spread = length * (n - 1) / n;  // from the first cell's middle to the last's
  // Ten or so, as plotting libraries name an axis, fewer where they would crowd.
  const int most = std::min(11, static_cast<int>(std::floor(spread / room)) + 1);
  std::vector<AxisLabel> labels;
  for (const xor_picture::Tick& t : xor_picture::linear_ticks(low, high, most)) {
    if (t.label.empty() || t.label.size() > 10 || t.label.find('e') != std::string::npos) {
      return {};
    }
    labels.push_back({(t.value - first) / (last - first) * (n - 1) + 0.5, t.label, true});
  }
  return labels.size() >= 2 ? labels : std::vector<AxisLabel>{};
}

}  // namespace

std::vector<AxisLabel> axis_labels(const std::vector<GridValue>& values, double length,
                                   double room) {
  const std::size_t step = label_step(length / static_cast<double>(values.size()), room);
  if (step > 1 && values.size() > 2 && evenly_spaced(values)) {
    std::vector<AxisLabel> labels = round_labels(values, length, room);
    if (!labels.empty()) {
      return labels;
    }
  }
  std::vector<AxisLabel> labels;
  for (std::size_t k = 0; k < values.size(); k += step) {
    labels.push_back({static_cast<double>(k) + 0.5, values[k].text, false});
  }
  return labels;
}

}  // namespace xor_grid
