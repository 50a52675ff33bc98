// What a sweep shows: a table, CSV rows, or an SVG heatmap.
#pragma once

#include <cstdint>
#include <string>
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

// Learning rates down the rows, betas across, each cell its epoch or a short
// mark, and a legend.
std::string table(const Grid& grid);

// The header "wsp_ucz,beta,epoki,stan" and one row a cell.
std::string csv(const Grid& grid);

// The same rows for a spreadsheet with Polish settings: fields separated by
// semicolons, numbers with a decimal comma.
std::string sheet(const Grid& grid);

// CSV text made sheet text in place: the commas between fields become
// semicolons, decimal points become decimal commas. Right for rows whose
// fields hold no comma and no point but a decimal one, as every tool's do.
void to_sheet(char* begin, const char* end);

// A heatmap: colour on a logarithmic scale of epochs, the other states in
// marked colours of their own, labelled axes and a legend with the scale.
std::string svg(const Grid& grid);

}  // namespace xor_grid
