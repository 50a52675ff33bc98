// The maps a sweep's pictures are drawn from while its cells come in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/heatmap.h"
#include "reports/map.h"
#include "plan/range.h"
#include "engine/sweep.h"
#include "picture/png.h"

namespace xor_grid {

// Pixels a cell's side takes in the PNG when no scale is asked for: a small
// grid is enlarged until its longer side has at least 512 pixels, so that
// it is a picture and not a stamp; a grid that big or bigger gets one.
int png_scale(std::uint64_t rows, std::uint64_t columns);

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
  StatesPresent states_{};
};

}  // namespace xor_grid
