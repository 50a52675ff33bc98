// What a sweep prints: the table, CSV and spreadsheet rows, the summary of
// a grid too big for a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "network/network.h"
#include "plan/plan.h"
#include "plan/range.h"
#include "reports/grid.h"

namespace xor_grid {

// What the table shows of a cell: a trained cell its epoch, the others a
// mark ("L", "NaN", "Z").
std::string mark(const Cell& cell);

// Learning rates down the rows, betas across, each cell its epoch or a short
// mark, and a legend. With a `width` above 0 (a terminal's), the columns go
// in blocks one under another, each with the rates again and no line of
// `width` characters or more, so that the terminal wraps none.
std::string table(const Grid& grid, int width);
inline std::string table(const Grid& grid) { return table(grid, 0); }

// What the trainer's results block shows of a cell besides its epoch: the
// four outputs to three decimals, in the trainer's digits ("0.010"); four
// empty texts for a cell that did not train, since the trainer then shows
// none.
std::array<std::string, xor_net::kPatterns> results(const Cell& cell);

// The header "wsp_ucz,beta,epoki,stan" and one row a cell, for a grid
// streamed cell by cell; with `with_results`, each row ends with the
// cell's results as "Y0,Y1,Y2,Y3".
std::string csv_header(bool with_results = false);
std::string csv_row(const GridValue& rate, const GridValue& beta, const Cell& cell,
                    bool with_results = false);

// Whether every arithmetic gave a pair the same answer: the same end at
// the same epoch and, `with_results`, the same results.
bool agree(const PairCells& pair, bool with_results = false);

// The same for pairs each trained under the plan's arithmetics (one answer
// each, in that order): "wsp_ucz,beta,epoki_fma,stan_fma,...,zgodne", the
// last "tak" when they all agree, "nie" when not; `with_results` puts
// "Y0_fma,...,Y3_fma" after each arithmetic's state.
std::string csv_header(const std::vector<xor_run::LabArithmetic>& arithmetics,
                       bool with_results = false);
std::string csv_row(const PairCells& pair, bool with_results = false);

// The table of a list of pairs, one line a pair in the order given, made
// line by line as the cells come: its columns are as wide as the values
// and the limit need. Under several arithmetics, an epoch column each and
// "*" on a line whose answers differ; `with_results` puts the columns Y0
// to Y3 after each epoch column.
class ListTable {
 public:
  explicit ListTable(const Plan& plan, bool with_results = false);
  // Splits the table into blocks of columns, each with the pairs again,
  // when its lines would not fit a terminal of `width` columns (0 for
  // none); a block holds as many arithmetics as fit, at least one.
  void fit(int width);
  std::size_t blocks() const { return (columns_.size() + per_block_ - 1) / per_block_; }
  // The title and the column names of the first block; of a later block
  // its column names alone.
  std::string header(std::size_t block = 0) const;
  std::string line(const PairCells& pair, std::size_t block = 0) const;
  std::string legend() const;

 private:
  std::int64_t limit_;
  std::vector<std::string> columns_;
  bool with_results_;
  std::size_t rate_width_ = 0;
  std::size_t beta_width_ = 0;
  std::size_t epoch_width_ = 0;
  std::size_t per_block_ = 1;  // the arithmetics of a block
};

// The table's legend of its marks; `differing` adds "*".
std::string legend(std::int64_t limit, bool differing);

// Under a table of cells whose arithmetics disagree: each such pair of the
// plan with every arithmetic's answer (answers[k] those of pairs[k]), one
// line each.
std::string differing_list(const Plan& plan, const std::vector<std::uint64_t>& pairs,
                           const std::vector<std::vector<Cell>>& answers);

// Whether a table's widest line fits a wide terminal.
constexpr std::size_t kTableWidth = 200;
constexpr std::size_t kTableRows = 200;
bool fits_a_terminal(const std::string& table);

// What a grid too big for a table comes to: cells in each state, and the
// fewest and most epochs of the trained ones with a pair for each.
class Summary {
 public:
  // Under several arithmetics, the states and epochs are the first one's,
  // and the pairs whose answers differ are counted.
  explicit Summary(const Plan& plan) : plan_(plan) {}
  void add(const PairCells& pair);
  std::string text() const;

 private:
  const Plan& plan_;
  std::uint64_t differing_ = 0;
  std::array<std::uint64_t, 4> states_{};
  PairCell fewest_{0, {State::trained, 0}};
  PairCell most_{0, {State::trained, 0}};
};

}  // namespace xor_grid
