// Small plans swept whole, for the tests that look at every cell.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/sweep.h"
#include "plan/plan.h"

namespace xor_test {

// The grid of these numbers, under this machine's own arithmetic.
inline xor_grid::Plan grid_of(const std::vector<double>& rates, const std::vector<double>& betas,
                              std::int64_t limit) {
  return xor_grid::Plan::grid(xor_grid::shortest_values(rates), xor_grid::shortest_values(betas),
                              limit);
}

// Every cell of the plan in its order, swept on `threads` threads;
// `progress`, when given, is told the pairs done now and then.
inline std::vector<xor_grid::Cell> cells_of(
    const xor_grid::Plan& plan, unsigned threads,
    const std::function<void(std::uint64_t)>& progress = {}) {
  std::vector<xor_grid::Cell> cells;
  xor_grid::PlanCalls calls;
  calls.pair = [&cells](const xor_grid::PairCells& p) {
    cells.insert(cells.end(), p.answers, p.answers + p.count);
  };
  calls.keep_going = [&progress](std::uint64_t done) {
    if (progress) {
      progress(done);
    }
    return true;
  };
  xor_grid::sweep(plan, threads, calls, xor_grid::fastest(plan));
  return cells;
}

// The same for a grid of these numbers.
inline std::vector<xor_grid::Cell> cells_of(const std::vector<double>& rates,
                                            const std::vector<double>& betas, std::int64_t limit,
                                            unsigned threads) {
  return cells_of(grid_of(rates, betas, limit), threads);
}

}  // namespace xor_test
