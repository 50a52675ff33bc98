// What a sweep prints: the table, CSV and spreadsheet rows, the summary of
// a grid too big for a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "grid/range.h"
#include "grid/sweep.h"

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

// The header "wsp_ucz,beta,epoki,stan" and one row a cell, for a grid
// streamed cell by cell.
std::string csv_header();
std::string csv_row(const GridValue& rate, const GridValue& beta, const Cell& cell);

// Whether a table's widest line fits a wide terminal.
constexpr std::size_t kTableWidth = 200;
constexpr std::size_t kTableRows = 200;
bool fits_a_terminal(const std::string& table);

// What a grid too big for a table comes to: cells in each state, and the
// fewest and most epochs of the trained ones with a pair for each.
class Summary {
 public:
  Summary(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
          std::int64_t limit)
      : rates_(rates), betas_(betas), limit_(limit) {}
  void add(const IndexedCell& c);
  std::string text() const;

 private:
  std::string pair(std::uint64_t index) const;

  const std::vector<GridValue>& rates_;
  const std::vector<GridValue>& betas_;
  std::int64_t limit_;
  std::array<std::uint64_t, 4> states_{};
  IndexedCell fewest_{0, {State::trained, 0}};
  IndexedCell most_{0, {State::trained, 0}};
};

}  // namespace xor_grid
