// What the atlas sends about cells: a tile as PNG in the heatmap's colours
// or as the sweep's CSV rows, one point's figures and pictures, and a view
// as the sweep's SVG heatmap.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "atlas/request.h"
#include "atlas/tile.h"

namespace xor_atlas {

// The tile in the heatmap's colours on a fixed logarithmic scale from 1 to
// the limit, so that neighbouring tiles agree; nothing when the encoder
// fails.
std::optional<std::string> tile_png(const TileKey& key, const Cells& cells);

// The header and the rows `xor_sweep --csv` prints for the tile's values.
std::string tile_csv(const TileKey& key, const Cells& cells);

// What the page's panel shows of cell (i, j) of the tile, from one run of
// its pair: its pair in shortest form, its epoch and state and the line
// that gives the same run in the trainer, as JSON; the run's learning curve
// and the surface it learned, as xor_curve draws them.
struct PointAnswers {
  std::string json;
  std::string curve;
  std::string surface;
};
// Nothing when `abandoned` said so; it is asked every few thousand epochs.
std::optional<PointAnswers> point_answers(const TileKey& key, int i, int j,
                                          const std::function<bool()>& abandoned);

// The cells of a view as the sweep's heatmap, the tiles it covers taken from
// `tile` (nothing when one cannot be had, and then nothing is drawn).
using TileSource = std::function<std::shared_ptr<const Cells>(const TileKey&)>;
std::optional<std::string> view_svg(std::int64_t limit, int z, const ViewCells& view,
                                    const TileSource& tile);

}  // namespace xor_atlas
