// PairsInOrder gathers the cells of a plan, passed on in grid order, into
// whole pairs: a pair's cells, one an arithmetic, lie side by side, so each
// pair goes on once its last cell has come.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid {

class PairsInOrder {
 public:
  // Keeps `plan` and `calls`, which must both outlive it.
  PairsInOrder(const Plan& plan, const PlanCalls& calls) : plan_(plan), calls_(calls) {
    answers_.reserve(plan.arithmetic_count());
  }

  // Takes the next cell in grid order.
  void add(const IndexedCell& c) {
    // The cells come one after another, none left out.
    assert(plan_.pair_of(c.index) == pairs_ && plan_.arithmetic_of(c.index) == answers_.size());
    answers_.push_back(c.cell);
    if (answers_.size() < plan_.arithmetic_count()) {
      return;
    }
    if (calls_.pair) {
      calls_.pair(PairCells{pairs_, &plan_.rate(pairs_), &plan_.beta(pairs_), answers_.data(),
                            answers_.size()});
    }
    answers_.clear();
    ++pairs_;
  }

  // Counts the pairs handed on so far.
  std::uint64_t pairs() const { return pairs_; }

 private:
  const Plan& plan_;
  const PlanCalls& calls_;
  std::vector<Cell> answers_;  // holds the current pair's cells so far
  std::uint64_t pairs_ = 0;
};

}  // namespace xor_grid
