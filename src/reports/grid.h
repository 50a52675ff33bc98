// A Grid holds a finished grid as the reports read it: its plan and its
// pairs' cells.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <vector>

#include "plan/plan.h"

namespace xor_grid {

struct Grid {
  Grid(const Plan& plan_, const std::vector<Cell>& cells_,
       const std::vector<std::string>* notes_ = nullptr)
      : plan(plan_), cells(cells_), notes(notes_) {
    assert(!plan.listed() && cells.size() == plan.pair_count());
    assert(notes == nullptr || notes->size() == cells.size());
  }

  const Plan& plan;                // a grid, rates down and betas across
  const std::vector<Cell>& cells;  // one a pair, row by row: the first arithmetic's answer
  // Holds, under several arithmetics, one note a pair: empty where they
  // agree, and where they differ what a picture's tooltip says of each
  // answer. The reports mark such pairs.
  const std::vector<std::string>* notes;

  const std::vector<GridValue>& rates() const { return plan.rates(); }
  const std::vector<GridValue>& betas() const { return plan.betas(); }
  std::int64_t limit() const { return plan.limit(); }
  // Says whether the answers of several arithmetics are shown, and so may
  // differ.
  bool several() const { return !plan.arithmetics().empty(); }

  bool differs_at(std::size_t rate, std::size_t beta) const {
    return notes != nullptr && !(*notes)[plan.pair_at(rate, beta)].empty();
  }
  const std::string& note_at(std::size_t rate, std::size_t beta) const {
    assert(differs_at(rate, beta));
    return (*notes)[plan.pair_at(rate, beta)];
  }
  const Cell& at(std::size_t rate, std::size_t beta) const {
    return cells[plan.pair_at(rate, beta)];
  }
};

}  // namespace xor_grid
