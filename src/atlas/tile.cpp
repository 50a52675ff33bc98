#include "atlas/tile.h"

#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

#include "text/number.h"

namespace xor_atlas {

bool TileKey::operator<(const TileKey& o) const {
  return std::tie(limit, z, x, y) < std::tie(o.limit, o.z, o.x, o.y);
}

double value_at(int z, std::uint64_t k) {
  // The half lands on the cell's middle: z = 1, k = 0 gives 0.5 / 64 = 0.0078125.
  return std::ldexp(static_cast<double>(k) + 0.5, -(5 + z));
}

namespace {

std::vector<xor_grid::GridValue> axis(int z, std::uint64_t tile) {
  std::vector<xor_grid::GridValue> values;
  values.reserve(kSide);
  for (std::uint64_t k = 0; k < kSide; ++k) {
    const double v = value_at(z, tile * kSide + k);
    values.push_back({v, xor_text::shortest_text(v)});
  }
  return values;
}

}  // namespace

std::vector<xor_grid::GridValue> tile_rates(const TileKey& key) { return axis(key.z, key.y); }
std::vector<xor_grid::GridValue> tile_betas(const TileKey& key) { return axis(key.z, key.x); }

}  // namespace xor_atlas

namespace xor_atlas {

std::vector<xor_grid::GridValue> sketch_values(const std::vector<xor_grid::GridValue>& values) {
  std::vector<xor_grid::GridValue> every;
  for (std::size_t k = 0; k < values.size(); k += kSketchStride) {
    every.push_back(values[k]);
  }
  return every;
}

xor_grid::Plan tile_plan(const TileKey& key, bool sketch) {
  std::vector<xor_grid::GridValue> rates = tile_rates(key);
  std::vector<xor_grid::GridValue> betas = tile_betas(key);
  if (sketch) {
    rates = sketch_values(rates);
    betas = sketch_values(betas);
  }
  return xor_grid::Plan::grid(std::move(rates), std::move(betas), key.limit);
}

Cells sketch_enlarged(const Cells& sketch) {
  Cells tile;
  tile.reserve(kCells);
  for (std::size_t i = 0; i < kSide; ++i) {
    for (std::size_t j = 0; j < kSide; ++j) {
      tile.push_back(sketch[(i / kSketchStride) * kSketchSide + j / kSketchStride]);
    }
  }
  return tile;
}

}  // namespace xor_atlas
