// The sweep's heatmap as an SVG page: cells (or the map's raster), axes,
// the colour bar and the states' legend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "grid/map.h"
#include "grid/range.h"
#include "picture/png.h"

namespace xor_grid {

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

}  // namespace xor_grid
