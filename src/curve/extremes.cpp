#include "curve/extremes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace xor_curve {

// An odd count goes up by one, 7 to 8, so a full set halves evenly. Starting end_ just before
// first_ makes the first kept point open a column.
Extremes::Extremes(std::size_t most, Span span)
    : most_(std::max<std::size_t>(2, most + most % 2)),
      first_(std::max<std::int64_t>(1, span.first)),
      log_last_(span.log_last > first_ ? span.log_last : 0),
      end_(first_ - 1) {
  columns_.reserve(most_);
}

std::size_t Extremes::log_column(std::int64_t x) const {
  const double from = std::log(static_cast<double>(first_));
  // cppcheck-suppress unpreciseMathCall ; the picture's scale, as drawn since it was first made
  const double to = std::log(static_cast<double>(log_last_) + 1);
  const double k =
      (std::log(static_cast<double>(x)) - from) / (to - from) * static_cast<double>(most_);
  return std::min(most_ - 1, static_cast<std::size_t>(std::max(0.0, k)));
}

void Extremes::move_to(std::int64_t x) {
  if (log_last_ > 0) {
    // Columns of equal width on the logarithmic scale, found by their first
    // and last x rather than by a logarithm an epoch.
    const std::size_t index = log_column(x);
    assert(index < most_);
    columns_.resize(index + 1);
    const auto inside = [&](std::int64_t v) { return v <= log_last_ && log_column(v) == index; };
    std::int64_t last = x;
    std::int64_t step = 1;
    while (inside(last + step)) {
      last += step;
      step *= 2;
    }
    while (step > 1) {
      step /= 2;
      if (inside(last + step)) {
        last += step;
      }
    }
    end_ = index + 1 == most_ ? INT64_MAX : last;
    return;
  }
  auto index = static_cast<std::size_t>((x - first_) / span_);
  // Full: every two neighbours become one column twice as wide.
  while (index >= most_) {
    const std::size_t halves = (columns_.size() + 1) / 2;
    for (std::size_t k = 0; k < halves; ++k) {
      const std::size_t a = 2 * k;
      columns_[k] = a + 1 < columns_.size() ? merged(columns_[a], columns_[a + 1]) : columns_[a];
    }
    columns_.resize(halves);
    span_ *= 2;
    index = static_cast<std::size_t>((x - first_) / span_);
  }
  columns_.resize(index + 1);
  // The columns only ever grow into the room reserved for them.
  assert(columns_.size() <= most_);
  end_ = first_ - 1 + static_cast<std::int64_t>(index + 1) * span_;
}

// Column a has to precede b; on equal y the earlier point stays.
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

// x never falls within the four, so comparing with the last point drawn finds each repeat.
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
  // No later column is left to push out the last pixel.
  if (pixel.filled) {
    put(points, pixel);
  }
  return points;
}

}  // namespace xor_curve
