/*
 * Orders tile keys and turns a key into the learning rates of its rows (from y) and the betas of
 * its columns (from x), both through one routine that pairs each value with its text.
 */
#include "atlas/tile.h"

#include <cmath>
#include <tuple>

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
