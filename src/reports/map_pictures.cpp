#include "reports/map_pictures.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace xor_grid {

int png_scale(std::uint64_t rows, std::uint64_t columns) {
  constexpr std::uint64_t kLongSide = 512;
  const std::uint64_t longer = std::max<std::uint64_t>(1, std::max(rows, columns));
  return static_cast<int>((kLongSide + longer - 1) / longer);
}

MapPictures::MapPictures(const Plan& plan, bool png, bool svg, int scale)
    : plan_(plan),
      scale_(scale),
      cells_(svg && draws_cells(plan.rates().size(), plan.betas().size())) {
  assert(!plan.listed());
  const std::size_t rows = plan.rates().size();
  const std::size_t columns = plan.betas().size();
  if (png) {
    png_map_.emplace(rows, columns);
  }
  const bool shared = png && rows <= kRasterSide && columns <= kRasterSide;
  if (svg && !cells_ && !shared) {
    svg_map_.emplace(rows, columns, kRasterSide);
  }
}

void MapPictures::set(const PairCell& c) {
  states_.at(static_cast<std::size_t>(c.cell.state)) = true;
  const std::size_t row = plan_.row(c.pair);
  const std::size_t column = plan_.column(c.pair);
  if (png_map_) {
    png_map_->set(row, column, c.cell);
  }
  if (svg_map_) {
    svg_map_->set(row, column, c.cell);
  }
}

std::string MapPictures::svg() {
  if (svg_map_) {
    const EpochRange epochs = svg_map_->epochs();
    const std::uint64_t rows_per_block = svg_map_->rows_per_block();
    const std::uint64_t columns_per_block = svg_map_->columns_per_block();
    const xor_picture::Raster pixels = std::move(*svg_map_).raster(1);
    svg_map_.reset();
    return xor_grid::svg({plan_, pixels, epochs, rows_per_block, columns_per_block, states_});
  }
  assert(png_map_ && !png_);
  const EpochRange epochs = png_map_->epochs();
  png_ = std::move(*png_map_).raster(scale_);
  png_map_.reset();
  return xor_grid::svg({plan_, *png_, epochs, 1, 1, states_});
}

xor_picture::Raster MapPictures::png() {
  if (png_) {
    xor_picture::Raster pixels = std::move(*png_);
    png_.reset();
    return pixels;
  }
  assert(png_map_);
  xor_picture::Raster pixels = std::move(*png_map_).raster(scale_);
  png_map_.reset();
  return pixels;
}

}  // namespace xor_grid
