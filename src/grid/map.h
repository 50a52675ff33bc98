// A sweep drawn as a map: each cell's colour, and the raster of a whole grid
// kept compactly while the sweep runs.
#pragma once

#include <cstdint>
#include <vector>

#include "grid/sweep.h"
#include "picture/colour.h"
#include "picture/png.h"

namespace xor_grid {

// The colours of the heatmap: trained cells on a logarithmic scale of their
// epochs from `fewest` to `most`, the other states each in a colour of its own.
constexpr xor_picture::Rgb kLimitColour{0x9e, 0x9e, 0x9e};
constexpr xor_picture::Rgb kNanColour{0xd6, 0x27, 0x28};
constexpr xor_picture::Rgb kStalledColour{0xff, 0xff, 0xff};

// Where `epochs` lies on the scale from `fewest` to `most` (0 to 1).
double scale_position(std::int64_t epochs, std::int64_t fewest, std::int64_t most);

xor_picture::Rgb cell_colour(const Cell& cell, std::int64_t fewest, std::int64_t most);

// Every cell of a grid, eight bytes each, and the trained ones' range.
class Map {
 public:
  Map(std::uint64_t rows, std::uint64_t columns);

  void set(const IndexedCell& c);
  // One square of `scale` pixels a cell, rates down and betas across, as in
  // the table. The cells' memory is given up, since the picture is drawn once.
  xor_picture::Raster raster(int scale);

 private:
  std::uint64_t rows_;
  std::uint64_t columns_;
  std::vector<std::uint64_t> cells_;  // epochs * 4 + state
  std::int64_t fewest_ = 0;
  std::int64_t most_ = 0;
};

}  // namespace xor_grid
