// What a sweep shows: a table, CSV rows, or an SVG heatmap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grid/map.h"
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
// The same a piece at a time, for a grid streamed cell by cell.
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

// The same rows for a spreadsheet with Polish settings: fields separated by
// semicolons, numbers with a decimal comma.
std::string sheet(const Grid& grid);

// CSV text made sheet text in place: the commas between fields become
// semicolons, decimal points become decimal commas. Right for rows whose
// fields hold no comma and no point but a decimal one, as every tool's do.
void to_sheet(char* begin, const char* end);

// A heatmap: colour on a logarithmic scale of epochs, the other states in
// colours of their own (and the table's marks where cells are big enough),
// labelled axes and a legend with the scale. Each cell is a vector element
// with its figures as a tooltip.
std::string svg(const Grid& grid);

// Whether the heatmap of a grid this size draws each cell as a vector
// element; a bigger one embeds the map's raster.
constexpr std::uint64_t kMaxVectorCells = 65536;
bool draws_cells(std::uint64_t rows, std::uint64_t columns);

// Most pixels on a side of the raster a heatmap embeds.
constexpr std::uint64_t kRasterSide = 4096;

// A grid's map as a raster: each block of cells (see Map) one pixel, or a
// square of them.
struct RasterGrid {
  const std::vector<GridValue>& rates;
  const std::vector<GridValue>& betas;
  std::int64_t limit;
  const xor_picture::Raster& pixels;
  EpochRange epochs;
  std::uint64_t rows_per_block;
  std::uint64_t columns_per_block;
};

// The same heatmap with the raster, embedded as PNG, for the cell area;
// empty when the raster cannot be encoded.
std::string svg(const RasterGrid& grid);

// The maps a sweep's pictures are drawn from, fed cell by cell in grid
// order: one for the PNG (`scale` pixels a cell), one for the heatmap's
// raster, and the same one when it serves both, so that the cells are held
// once.
class MapPictures {
 public:
  MapPictures(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
              std::int64_t limit, bool png, bool svg, int scale);

  // Whether the heatmap is drawn by svg(const Grid&), from every cell.
  bool svg_from_cells() const { return cells_; }
  void set(const IndexedCell& c);
  // The heatmap of a grid too big for vector cells; before png().
  std::string svg();
  xor_picture::Raster png();

 private:
  const std::vector<GridValue>& rates_;
  const std::vector<GridValue>& betas_;
  std::int64_t limit_;
  int scale_;
  bool cells_;
  std::optional<Map> png_map_;
  std::optional<Map> svg_map_;
  std::optional<xor_picture::Raster> png_;  // drawn for the heatmap, kept for the PNG
};

}  // namespace xor_grid
