// An axis whose values lie far from zero against their span (a map zoomed
// deep in, 0.75 give or take 10^-12) named in round steps from a named
// origin: "beta = 5.5 + podpis × 10⁻¹²" under labels -2, 0, 2, rather than
// sixteen digits a label that differ only at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plan/range.h"
#include "reports/heatmap.h"

namespace xor_grid {

struct OriginAxis {
  std::vector<AxisLabel> labels;  // each a tick
  std::string title;              // the axis' name with the origin and the unit
};

// For evenly spaced `values` farther from zero than a million times their
// span, `length` pixels long with labels `room` apart; nothing otherwise,
// where axis_labels names the values themselves.
std::optional<OriginAxis> origin_axis(const std::vector<GridValue>& values, double length,
                                      double room, const std::string& name);

// `labels` and `title` replaced by origin_axis's, when it gives them.
void use_origin(const std::vector<GridValue>& values, double length, double room,
                std::vector<AxisLabel>& labels, std::string& title);

// 10 to the power `e` as a page writes it: "10⁻¹²".
std::string power_text(int e);

}  // namespace xor_grid
