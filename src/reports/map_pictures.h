// MapPictures keeps the maps a sweep's pictures are drawn from while its
// pairs come in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/sweep.h"
#include "picture/png.h"
#include "plan/plan.h"
#include "reports/heatmap.h"
#include "reports/map.h"

namespace xor_grid {

// Pixels a cell's side takes in the PNG when no scale is asked for: a small
// grid is enlarged until its longer side has at least 512 pixels, so that
// it is a picture and not a stamp; a grid that big or bigger gets one.
int png_scale(std::uint64_t rows, std::uint64_t columns);

// MapPictures holds the maps a grid's pictures are drawn from, fed pair by
// pair in grid order: one for the PNG (`scale` pixels a cell), one for the heatmap's
// raster, and the same one when it serves both, so that the cells are held
// once.
class MapPictures {
 public:
  // `plan` is a grid, and outlives the maps.
  MapPictures(const Plan& plan, bool png, bool svg, int scale);

  // Says whether the heatmap is drawn by svg(const Grid&), from every cell.
  bool svg_from_cells() const { return cells_; }
  // Takes pair `c.pair` of the plan, its first arithmetic's answer.
  void set(const PairCell& c);
  // Draws the heatmap of a grid too big for vector cells; once, before
  // png().
  std::string svg();
  // Gives the PNG map's pixels; once.
  xor_picture::Raster png();

 private:
  const Plan& plan_;
  int scale_;
  bool cells_;
  std::optional<Map> png_map_;
  std::optional<Map> svg_map_;
  std::optional<xor_picture::Raster> png_;  // drawn for the heatmap, kept for the PNG
  StatesPresent states_{};
};

}  // namespace xor_grid
