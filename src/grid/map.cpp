#include "grid/map.h"

#include <algorithm>
#include <cmath>

namespace xor_grid {

double scale_position(std::int64_t epochs, std::int64_t fewest, std::int64_t most) {
  const double low = std::log10(static_cast<double>(std::max<std::int64_t>(fewest, 1)));
  const double high = std::log10(static_cast<double>(std::max<std::int64_t>(most, 1)));
  return high > low ? (std::log10(static_cast<double>(epochs)) - low) / (high - low) : 0.5;
}

xor_picture::Rgb cell_colour(const Cell& cell, std::int64_t fewest, std::int64_t most) {
  switch (cell.state) {
    case State::trained:
      return xor_picture::sequential(scale_position(cell.epochs, fewest, most));
    case State::limit:
      return kLimitColour;
    case State::nan:
      return kNanColour;
    case State::stalled:
      break;
  }
  return kStalledColour;
}

Map::Map(std::uint64_t rows, std::uint64_t columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

void Map::set(const IndexedCell& c) {
  cells_[static_cast<std::size_t>(c.index)] =
      static_cast<std::uint64_t>(c.cell.epochs) * 4 + static_cast<std::uint64_t>(c.cell.state);
  if (c.cell.state == State::trained) {
    fewest_ = fewest_ == 0 ? c.cell.epochs : std::min(fewest_, c.cell.epochs);
    most_ = std::max(most_, c.cell.epochs);
  }
}

xor_picture::Raster Map::raster(int scale) {
  xor_picture::Raster picture(static_cast<int>(columns_) * scale, static_cast<int>(rows_) * scale);
  for (std::uint64_t r = 0; r < rows_; ++r) {
    for (std::uint64_t b = 0; b < columns_; ++b) {
      const std::uint64_t packed = cells_[static_cast<std::size_t>(r * columns_ + b)];
      const Cell cell{static_cast<State>(packed % 4), static_cast<std::int64_t>(packed / 4)};
      const xor_picture::Rgb colour = cell_colour(cell, fewest_, most_);
      for (int y = 0; y < scale; ++y) {
        for (int x = 0; x < scale; ++x) {
          picture.set(static_cast<int>(b) * scale + x, static_cast<int>(r) * scale + y, colour);
        }
      }
    }
  }
  std::vector<std::uint64_t>().swap(cells_);
  return picture;
}

}  // namespace xor_grid
