// A sweep drawn as a map: each cell's colour, the one set of colours every
// picture of a grid uses, and the raster of a whole grid kept compactly
// while the sweep runs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/sweep.h"
#include "picture/colour.h"
#include "picture/png.h"

namespace xor_grid {

// The colours of the heatmap: trained cells on a logarithmic scale of their
// epochs from the fewest to the most, the other states each in a flat
// colour of its own, the same in the SVG and in the PNG.
constexpr xor_picture::Rgb kLimitColour{0x9e, 0x9e, 0x9e};
constexpr xor_picture::Rgb kNanColour{0xd6, 0x27, 0x28};
constexpr xor_picture::Rgb kStalledColour{0xff, 0xff, 0xff};

// The fewest and the most epochs of the trained cells; 0 and 0 while there
// are none.
struct EpochRange {
  std::int64_t fewest = 0;
  std::int64_t most = 0;

  void add(const Cell& cell);
};

// Where `epochs` lies on the scale of `range` (0 to 1); 0.5 when the range
// is a single value.
double scale_position(double epochs, const EpochRange& range);

xor_picture::Rgb cell_colour(const Cell& cell, const EpochRange& range);

// Every cell of a grid, eight bytes each, and the trained ones' range.
// A grid with more than `side` values on an axis is kept as blocks of
// neighbouring cells, as few to a block as keep at most `side` blocks on
// that axis. A block keeps the state most of its cells have (on a tie the
// first in the order trained, limit, nan, stalled) and, when that is
// trained, the geometric mean of its trained cells' epochs: the share of
// each state in a region is what a map of a grid that fine is read for,
// and the mean sits on the logarithmic scale where its cells' colours do.
class Map {
 public:
  Map(std::uint64_t rows, std::uint64_t columns, std::uint64_t side = kAnySide);

  // Takes the cell in row `row` and column `column`; the cells must come in
  // grid order, as a plan's pairs come to its outputs.
  void set(std::uint64_t row, std::uint64_t column, const Cell& cell);
  // One square of `scale` pixels a block, rates down and betas across, as
  // in the table. It uses the map up: the cells' memory is given up, since
  // the picture is drawn once.
  xor_picture::Raster raster(int scale) &&;

  const EpochRange& epochs() const { return range_; }
  // Cells to a block on each axis.
  std::uint64_t rows_per_block() const { return per_row_; }
  std::uint64_t columns_per_block() const { return per_column_; }

  static constexpr std::uint64_t kAnySide = UINT64_MAX;

 private:
  // The cells of the block being filled in one column of blocks.
  struct Tally {
    std::array<std::uint64_t, 4> count{};
    double log_epochs = 0;  // sum over its trained cells
  };
  std::uint64_t merged(const Tally& t) const;

  std::uint64_t rows_;
  std::uint64_t columns_;
  std::uint64_t per_row_;
  std::uint64_t per_column_;
  std::uint64_t block_rows_;
  std::uint64_t block_columns_;
  std::vector<std::uint64_t> cells_;  // per block: epochs * 4 + state
  std::vector<Tally> tallies_;        // one a column of blocks, when blocks merge
  EpochRange range_;
  bool drawn_ = false;
};

}  // namespace xor_grid
