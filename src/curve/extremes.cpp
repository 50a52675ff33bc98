#include "curve/extremes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace xor_curve {

Extremes::Extremes(std::size_t most) : most_(std::max<std::size_t>(2, most + most % 2)) {
  columns_.reserve(most_);
}

void Extremes::move_to(std::int64_t x) {
  auto index = static_cast<std::size_t>((x - 1) / span_);
  // Full: every two neighbours become one column twice as wide.
  while (index >= most_) {
    const std::size_t halves = (columns_.size() + 1) / 2;
    for (std::size_t k = 0; k < halves; ++k) {
      const std::size_t a = 2 * k;
      columns_[k] = a + 1 < columns_.size() ? merged(columns_[a], columns_[a + 1]) : columns_[a];
    }
    columns_.resize(halves);
    span_ *= 2;
    index = static_cast<std::size_t>((x - 1) / span_);
  }
  columns_.resize(index + 1);
  end_ = static_cast<std::int64_t>(index + 1) * span_;
}

Column merged(const Column& a, const Column& b) {
  if (!a.filled) {
    return b;
  }
  if (!b.filled) {
    return a;
  }
  return {a.first, b.low.y < a.low.y ? b.low : a.low, b.high.y > a.high.y ? b.high : a.high, b.last,
          true};
}

namespace {

void put(std::vector<Sample>& points, const Column& c) {
  const bool low_first = c.low.x <= c.high.x;
  const std::array<Sample, 4> in_order = {c.first, low_first ? c.low : c.high,
                                          low_first ? c.high : c.low, c.last};
  // One point may be two of the four; it is drawn once.
  std::copy_if(in_order.begin(), in_order.end(), std::back_inserter(points),
               [&](const Sample& s) { return points.empty() || points.back().x != s.x; });
}

}  // namespace

std::vector<Sample> trace(const Extremes& extremes, const std::function<double(double)>& place) {
  std::vector<Sample> points;
  Column pixel;
  double pixel_at = 0;
  for (const Column& c : extremes.columns()) {
    if (!c.filled) {
      continue;
    }
    const double at = std::floor(place(static_cast<double>(c.first.x)));
    if (pixel.filled && at != pixel_at) {
      put(points, pixel);
      pixel = Column{};
    }
    pixel = merged(pixel, c);
    pixel_at = at;
  }
  if (pixel.filled) {
    put(points, pixel);
  }
  return points;
}

}  // namespace xor_curve
