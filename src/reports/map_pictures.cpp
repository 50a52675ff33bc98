#include "reports/map_pictures.h"

#include <algorithm>
#include <utility>

namespace xor_grid {

int png_scale(std::uint64_t rows, std::uint64_t columns) {
  constexpr std::uint64_t kLongSide = 512;
  const std::uint64_t longer = std::max<std::uint64_t>(1, std::max(rows, columns));
  return static_cast<int>((kLongSide + longer - 1) / longer);
}

MapPictures::MapPictures(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                         std::int64_t limit, bool png, bool svg, int scale)
    : rates_(rates),
      betas_(betas),
      limit_(limit),
      scale_(scale),
      cells_(svg && draws_cells(rates.size(), betas.size())) {
  if (png) {
    png_map_.emplace(rates.size(), betas.size());
  }
  const bool shared = png && rates.size() <= kRasterSide && betas.size() <= kRasterSide;
  if (svg && !cells_ && !shared) {
    svg_map_.emplace(rates.size(), betas.size(), kRasterSide);
  }
}

void MapPictures::set(const IndexedCell& c) {
  states_.at(static_cast<std::size_t>(c.cell.state)) = true;
  if (png_map_) {
    png_map_->set(c);
  }
  if (svg_map_) {
    svg_map_->set(c);
  }
}

std::string MapPictures::svg() {
  if (svg_map_) {
    const EpochRange epochs = svg_map_->epochs();
    const xor_picture::Raster pixels = svg_map_->raster(1);
    return xor_grid::svg({rates_, betas_, limit_, pixels, epochs, svg_map_->rows_per_block(),
                          svg_map_->columns_per_block(), states_});
  }
  const EpochRange epochs = png_map_->epochs();
  png_ = png_map_->raster(scale_);
  return xor_grid::svg({rates_, betas_, limit_, *png_, epochs, 1, 1, states_});
}

xor_picture::Raster MapPictures::png() {
  if (png_) {
    xor_picture::Raster pixels = std::move(*png_);
    png_.reset();
    return pixels;
  }
  return png_map_->raster(scale_);
}

}  // namespace xor_grid
