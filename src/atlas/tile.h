// The one fixed scheme of the atlas's tiles, which scripts and shared links
// rely on. Zoom 0 is one tile covering learning rates [0, 8) (rows, going
// down) and betas [0, 8) (columns); tile (z, x, y) covers row y and column x
// of a 2^z x 2^z division of that square. Its cell (i, j) has the learning
// rate (256 y + i + 1/2) 2^-(5+z) and the beta (256 x + j + 1/2) 2^-(5+z):
// exact binary fractions, each typed into the trainer as shown.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sweep.h"
#include "plan/plan.h"
#include "plan/range.h"

namespace xor_atlas {

constexpr int kSide = 256;
constexpr int kCells = kSide * kSide;
// Deep enough for 2^-36 of the starting view (zoom 1) with room to spare;
// every value stays an exact double far beyond it (2^(z+9) < 2^53).
constexpr int kMaxZoom = 40;

struct TileKey {
  std::int64_t limit = 0;
  int z = 0;
  std::uint64_t x = 0;  // column of tiles: betas
  std::uint64_t y = 0;  // row of tiles: learning rates

  bool operator==(const TileKey& o) const {
    return limit == o.limit && z == o.z && x == o.x && y == o.y;
  }
  bool operator<(const TileKey& o) const;
};

// The value of cell `k` along one axis of the tiles at zoom `z`, counted
// from the top or the left of the whole square.
double value_at(int z, std::uint64_t k);

// A tile's learning rates (its rows) and betas (its columns), each with its
// shortest text.
std::vector<xor_grid::GridValue> tile_rates(const TileKey& key);
std::vector<xor_grid::GridValue> tile_betas(const TileKey& key);

// What is trained for a tile: the grid of its rates by its betas, under
// this machine's own arithmetic; for its sketch, every kSketchStride-th of
// each (see sketch_values).
xor_grid::Plan tile_plan(const TileKey& key, bool sketch = false);

// The tile's cells, row by row.
using Cells = std::vector<xor_grid::Cell>;

// A tile's sketch: its cells (kSketchStride a, kSketchStride b), row by
// row, each standing for the kSketchStride x kSketchStride block it starts.
constexpr int kSketchStride = 4;
constexpr int kSketchSide = kSide / kSketchStride;
constexpr int kSketchCells = kSketchSide * kSketchSide;
// Every kSketchStride-th of the values, from the first.
std::vector<xor_grid::GridValue> sketch_values(const std::vector<xor_grid::GridValue>& values);
// Gives the place among a tile's cells, row by row, of its cell in row `row`
// and column `column`.
constexpr std::uint64_t tile_cell(std::uint64_t row, std::uint64_t column) {
  return row * kSide + column;
}
// Gives the place among the whole tile's cells of sketch cell `k`, the one
// that starts the block it stands for.
constexpr std::uint64_t tile_cell_of_sketch(std::uint64_t k) {
  return tile_cell(k / kSketchSide * kSketchStride, k % kSketchSide * kSketchStride);
}
// The sketch drawn as a whole tile, each cell over its block.
Cells sketch_enlarged(const Cells& sketch);

}  // namespace xor_atlas
