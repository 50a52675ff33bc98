// A Plan says what a sweep is to train: its pairs (a grid of rates by betas, or a list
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
#include <optional>
#include <string>
#include <vector>

#include "plan/range.h"
#include "run/arithmetics.h"
#include "run/run.h"

namespace xor_grid {

// A cell of the sweep is one run of its pair under one arithmetic.
using Cell = xor_run::Outcome;

// Every front end of the sweep takes at most this many values on an axis (or
// pairs in a list), and at most this many cells in a grid: enough for a map
// far beyond 4096 x 4096, few enough that counts fit 32 bits everywhere.
constexpr std::size_t kMostValues = 1048576;
constexpr std::size_t kMostCells = std::size_t{1} << 30;

// Gives rates * betas, or nothing when that is over `most`; it works the
// product out so that it cannot overflow, whatever the width of size_t.
std::optional<std::size_t> cell_count(std::size_t rates, std::size_t betas, std::size_t most);

// A PairCell holds a pair of a plan, counted as the plan counts its pairs,
// with one answer of it: what the reports keep of a pair.
struct PairCell {
  std::uint64_t pair;
  Cell cell;
};

class Plan {
 public:
  // Pairs every rate with every beta; an empty `arithmetics` means this
  // machine's own.
  static Plan grid(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
                   std::vector<xor_run::LabArithmetic> arithmetics = {});
  // Pairs rates[k] with betas[k]; the two have one length.
  static Plan list(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
                   std::vector<xor_run::LabArithmetic> arithmetics = {});

  bool listed() const { return listed_; }
  std::int64_t limit() const { return limit_; }
  // These hold a grid's rows and columns, or a list's values pair by pair.
  const std::vector<GridValue>& rates() const { return rates_; }
  const std::vector<GridValue>& betas() const { return betas_; }
  // This is empty when the pairs are trained under this machine's own
  // arithmetic.
  const std::vector<xor_run::LabArithmetic>& arithmetics() const { return arithmetics_; }
  // Counts this machine's own arithmetic as one.
  std::size_t arithmetic_count() const { return arithmetics_.empty() ? 1 : arithmetics_.size(); }

  // Counts the cells of a plan with `rates` and `betas` values and
  // `arithmetics` arithmetics (none meaning this machine's own), without
  // building one.
  static std::uint64_t count(bool listed, std::size_t rates, std::size_t betas,
                             std::size_t arithmetics) {
    const std::uint64_t pairs = listed ? rates : static_cast<std::uint64_t>(rates) * betas;
    return pairs * (arithmetics == 0 ? 1 : arithmetics);
  }
  std::uint64_t pair_count() const { return count(listed_, rates_.size(), betas_.size(), 1); }
  std::uint64_t cell_count() const {
    return count(listed_, rates_.size(), betas_.size(), arithmetics_.size());
  }

  // Gives the pair cell `cell` belongs to, and its arithmetic's place in
  // arithmetics().
  std::uint64_t pair_of(std::uint64_t cell) const { return cell / arithmetic_count(); }
  std::size_t arithmetic_of(std::uint64_t cell) const {
    return static_cast<std::size_t>(cell % arithmetic_count());
  }

  // Gives a grid's row and column of pair `pair`; a list's pair `pair` is
  // its own row and column.
  std::size_t row(std::uint64_t pair) const {
    assert(pair < pair_count());
    return static_cast<std::size_t>(listed_ ? pair : pair / betas_.size());
  }
  std::size_t column(std::uint64_t pair) const {
    assert(pair < pair_count());
    return static_cast<std::size_t>(listed_ ? pair : pair % betas_.size());
  }
  // Gives the pair in row `row` and column `column` of a grid.
  std::uint64_t pair_at(std::size_t row, std::size_t column) const {
    assert(!listed_ && row < rates_.size() && column < betas_.size());
    return static_cast<std::uint64_t>(row) * betas_.size() + column;
  }
  const GridValue& rate(std::uint64_t pair) const { return rates_[row(pair)]; }
  const GridValue& beta(std::uint64_t pair) const { return betas_[column(pair)]; }
  // Gives the rate and beta cell `cell` is trained with.
  double cell_rate(std::uint64_t cell) const { return rate(pair_of(cell)).value; }
  double cell_beta(std::uint64_t cell) const { return beta(pair_of(cell)).value; }

  // Names the pair "wsp_ucz 5, beta 1", as messages, tables and tooltips do.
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

// Makes values of plain numbers, each with its shortest text, for front ends
// given numbers rather than texts.
std::vector<GridValue> shortest_values(const std::vector<double>& numbers);

// PairCells holds one pair, trained under each of its plan's arithmetics, as
// the engine hands it to the outputs in grid order. `pair` is its place in
// the plan; `rate` and `beta` point to the plan's values, which outlive it;
// `answers` holds `count` cells, one for each arithmetic in the plan's order.
struct PairCells {
  std::uint64_t pair;
  const GridValue* rate;
  const GridValue* beta;
  const Cell* answers;
  std::size_t count;

  const Cell& answer(std::size_t k = 0) const {
    assert(k < count);
    return answers[k];
  }
  // Says whether every arithmetic gave the same epochs and state.
  bool agree() const;
};

}  // namespace xor_grid
