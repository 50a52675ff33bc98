// The heatmap of a grid of these values and cells, as the sweep draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "reports/grid.h"
#include "reports/heatmap.h"

inline std::string heatmap_of(const std::vector<xor_grid::GridValue>& rates,
                              const std::vector<xor_grid::GridValue>& betas,
                              const std::vector<xor_grid::Cell>& cells, std::int64_t limit) {
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates, betas, limit);
  return xor_grid::svg(xor_grid::Grid(plan, cells));
}
