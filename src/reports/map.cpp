#include "reports/map.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace xor_grid {

void EpochRange::add(const Cell& cell) {
  if (cell.state == State::trained) {
    fewest = fewest == 0 ? cell.epochs : std::min(fewest, cell.epochs);
    most = std::max(most, cell.epochs);
  }
}

double scale_position(double epochs, const EpochRange& range) {
  const double low = std::log10(static_cast<double>(std::max<std::int64_t>(range.fewest, 1)));
  const double high = std::log10(static_cast<double>(std::max<std::int64_t>(range.most, 1)));
  return high > low ? (std::log10(epochs) - low) / (high - low) : 0.5;
}

xor_picture::Rgb cell_colour(const Cell& cell, const EpochRange& range) {
  switch (cell.state) {
    case State::trained:
      return xor_picture::sequential(scale_position(static_cast<double>(cell.epochs), range));
    case State::limit:
      return kLimitColour;
    case State::nan:
      return kNanColour;
    case State::stalled:
      break;
  }
  return kStalledColour;
}

namespace {

// Cells to a block so that `n` cells make at most `side` blocks.
std::uint64_t per_block(std::uint64_t n, std::uint64_t side) {
  return n <= side ? 1 : (n + side - 1) / side;
}

std::uint64_t packed(const Cell& cell) {
  return static_cast<std::uint64_t>(cell.epochs) * 4 + static_cast<std::uint64_t>(cell.state);
}

}  // namespace

Map::Map(std::uint64_t rows, std::uint64_t columns, std::uint64_t side)
    : rows_(rows),
      columns_(columns),
      per_row_(per_block(rows, side)),
      per_column_(per_block(columns, side)),
      block_rows_((rows + per_row_ - 1) / per_row_),
      block_columns_((columns + per_column_ - 1) / per_column_),
      cells_(static_cast<std::size_t>(block_rows_ * block_columns_)) {
  if (per_row_ > 1 || per_column_ > 1) {
    tallies_.resize(static_cast<std::size_t>(block_columns_));
  }
}

std::uint64_t Map::merged(const Tally& t) const {
  std::size_t state = 0;
  for (std::size_t k = 1; k < t.count.size(); ++k) {
    state = t.count[k] > t.count[state] ? k : state;
  }
  if (state != 0) {
    return static_cast<std::uint64_t>(state);
  }
  const double mean = t.log_epochs / static_cast<double>(t.count[0]);
  // The mean lies between its cells' epochs, so within the range.
  const auto mean_epochs =
      std::clamp<std::int64_t>(std::llround(std::exp(mean)), range_.fewest, range_.most);
  return packed({State::trained, mean_epochs});
}

void Map::set(std::uint64_t row, std::uint64_t column, const Cell& cell) {
  assert(!drawn_ && row < rows_ && column < columns_);
  range_.add(cell);
  const std::uint64_t block = row / per_row_ * block_columns_ + column / per_column_;
  if (tallies_.empty()) {
    cells_[static_cast<std::size_t>(block)] = packed(cell);
    return;
  }
  Tally& t = tallies_[static_cast<std::size_t>(column / per_column_)];
  ++t.count.at(static_cast<std::size_t>(cell.state));
  if (cell.state == State::trained) {
    t.log_epochs += std::log(static_cast<double>(cell.epochs));
  }
  // A block is whole at its last cell in grid order.
  const bool last_row = (row + 1) % per_row_ == 0 || row + 1 == rows_;
  const bool last_column = (column + 1) % per_column_ == 0 || column + 1 == columns_;
  if (last_row && last_column) {
    cells_[static_cast<std::size_t>(block)] = merged(t);
    t = Tally{};
  }
}

xor_picture::Raster Map::raster(int scale) && {
  assert(!drawn_ && "a map is drawn once: its cells are given up");
  drawn_ = true;
  xor_picture::Raster picture(static_cast<int>(block_columns_) * scale,
                              static_cast<int>(block_rows_) * scale);
  for (std::uint64_t r = 0; r < block_rows_; ++r) {
    for (std::uint64_t b = 0; b < block_columns_; ++b) {
      const std::uint64_t p = cells_[static_cast<std::size_t>(r * block_columns_ + b)];
      const Cell cell{static_cast<State>(p % 4), static_cast<std::int64_t>(p / 4)};
      const xor_picture::Rgb colour = cell_colour(cell, range_);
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
