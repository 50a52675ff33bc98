// A finished grid as the reports read it: its values and its cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/range.h"
#include "grid/sweep.h"

namespace xor_grid {

struct Grid {
  const std::vector<GridValue>& rates;  // rows
  const std::vector<GridValue>& betas;  // columns
  const std::vector<Cell>& cells;       // row by row
  std::int64_t limit;

  const Cell& at(std::size_t rate, std::size_t beta) const {
    return cells[rate * betas.size() + beta];
  }
};

}  // namespace xor_grid
