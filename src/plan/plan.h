// What a sweep is to train: its pairs (a grid of rates by betas, or a list
// of pairs) under each of its arithmetics, with the limit. This is the one
// place that knows which cell of a sweep is which: every front end (the
// sweep's command line, an atlas tile, the Python module) builds a Plan, and
// the engine, the reports and the state file read it.
//
// Pairs are counted in grid order: a grid's pair p has rates[p / betas] with
// betas[p % betas], row by row; a list's pair p has rates[p] with betas[p].
// Each pair takes one cell for each arithmetic, side by side: cell c is pair
// c / arithmetic_count() under arithmetic c % arithmetic_count().
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plan/range.h"
#include "run/arithmetics.h"
#include "run/run.h"

namespace xor_grid {

// A cell of the sweep is one run of its pair under one arithmetic.
using Cell = xor_run::Outcome;

class Plan {
 public:
  // Every rate with every beta. `arithmetics` empty: this machine's own.
  static Plan grid(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
                   std::vector<xor_run::LabArithmetic> arithmetics = {});
  // rates[k] with betas[k]; the two of one length.
  static Plan list(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
                   std::vector<xor_run::LabArithmetic> arithmetics = {});

  bool listed() const { return listed_; }
  std::int64_t limit() const { return limit_; }
  // A grid's rows and columns, or a list's values pair by pair.
  const std::vector<GridValue>& rates() const { return rates_; }
  const std::vector<GridValue>& betas() const { return betas_; }
  // Empty when the pairs are trained under this machine's own arithmetic.
  const std::vector<xor_run::LabArithmetic>& arithmetics() const { return arithmetics_; }
  // One for this machine's own.
  std::size_t arithmetic_count() const { return arithmetics_.empty() ? 1 : arithmetics_.size(); }

  std::uint64_t pair_count() const {
    return listed_ ? rates_.size() : static_cast<std::uint64_t>(rates_.size()) * betas_.size();
  }
  std::uint64_t cell_count() const { return pair_count() * arithmetic_count(); }

  // The pair cell `cell` belongs to, and its arithmetic's place in arithmetics().
  std::uint64_t pair_of(std::uint64_t cell) const { return cell / arithmetic_count(); }
  std::size_t arithmetic_of(std::uint64_t cell) const {
    return static_cast<std::size_t>(cell % arithmetic_count());
  }

  // A grid's row and column of pair `pair`; a list's pair `pair` is its own
  // row and column.
  std::size_t row(std::uint64_t pair) const {
    assert(pair < pair_count());
    return static_cast<std::size_t>(listed_ ? pair : pair / betas_.size());
  }
  std::size_t column(std::uint64_t pair) const {
    return static_cast<std::size_t>(listed_ ? pair : pair % betas_.size());
  }
  const GridValue& rate(std::uint64_t pair) const { return rates_[row(pair)]; }
  const GridValue& beta(std::uint64_t pair) const { return betas_[column(pair)]; }
  // The rate and beta cell `cell` is trained with.
  double cell_rate(std::uint64_t cell) const { return rate(pair_of(cell)).value; }
  double cell_beta(std::uint64_t cell) const { return beta(pair_of(cell)).value; }

  // "wsp_ucz 5, beta 1", as messages, tables and tooltips name the pair.
  std::string pair_text(std::uint64_t pair) const;

 private:
  Plan(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
       std::vector<xor_run::LabArithmetic> arithmetics, bool listed);

  std::vector<GridValue> rates_;
  std::vector<GridValue> betas_;
  std::int64_t limit_;
  std::vector<xor_run::LabArithmetic> arithmetics_;
  bool listed_;
};

// Values from plain numbers, each with its shortest text: for front ends
// given numbers rather than texts.
std::vector<GridValue> shortest_values(const std::vector<double>& numbers);

// "wsp_ucz 5, beta 1": the one way a pair is named in words.
std::string pair_text(const std::string& rate, const std::string& beta);

// One pair, trained under each of its plan's arithmetics, as the engine
// hands it to the outputs in grid order.
struct PairCells {
  std::uint64_t pair;     // its place in the plan
  const GridValue* rate;  // the plan's values, which outlive it
  const GridValue* beta;
  const Cell* answers;  // one for each arithmetic, in the plan's order
  std::size_t count;

  const Cell& answer(std::size_t k = 0) const {
    assert(k < count);
    return answers[k];
  }
  // True when every arithmetic gave the same epochs and state.
  bool agree() const;
};

}  // namespace xor_grid
