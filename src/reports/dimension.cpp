#include "reports/dimension.h"

#include <algorithm>
#include <cmath>

namespace xor_grid {

namespace {

bool at(const Outcomes& g, std::size_t r, std::size_t c) { return g.marked[r * g.columns + c]; }

std::uint64_t marked_count(const Outcomes& g) {
  return static_cast<std::uint64_t>(std::count(g.marked.begin(), g.marked.end(), true));
}

// The boxes of twice the size: each marked when any of the (up to) four
// boxes it covers is.
Outcomes doubled(const Outcomes& g) {
  Outcomes next;
  next.rows = (g.rows + 1) / 2;
  next.columns = (g.columns + 1) / 2;
  next.marked.assign(next.rows * next.columns, false);
  for (std::size_t r = 0; r < g.rows; ++r) {
    for (std::size_t c = 0; c < g.columns; ++c) {
      if (at(g, r, c)) {
        next.marked[(r / 2) * next.columns + c / 2] = true;
      }
    }
  }
  return next;
}

double median(std::vector<double> v) {
  const std::size_t half = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half), v.end());
  const double upper = v[half];
  if (v.size() % 2 == 1) {
    return upper;
  }
  const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

}  // namespace

Outcomes boundary(const Outcomes& grid) {
  Outcomes b;
  if (grid.rows < 2 || grid.columns < 2) {
    return b;
  }
  b.rows = grid.rows - 1;
  b.columns = grid.columns - 1;
  b.marked.assign(b.rows * b.columns, false);
  for (std::size_t r = 0; r < b.rows; ++r) {
    for (std::size_t c = 0; c < b.columns; ++c) {
      const bool first = at(grid, r, c);
      b.marked[r * b.columns + c] = at(grid, r, c + 1) != first || at(grid, r + 1, c) != first ||
                                    at(grid, r + 1, c + 1) != first;
    }
  }
  return b;
}

BoxDimension measure(const Outcomes& grid) {
  BoxDimension d;
  if (grid.rows < kMinSide || grid.columns < kMinSide) {
    d.problem = Problem::too_small;
    return d;
  }
  Outcomes boxes = boundary(grid);
  const std::size_t largest = std::min(boxes.rows, boxes.columns) / 4;
  for (std::size_t size = 1; size <= largest; size *= 2) {
    d.counts.push_back({size, marked_count(boxes)});
    if (d.counts.back().boxes == 0) {
      d.problem = Problem::no_boundary;
      return d;
    }
    if (size * 2 <= largest) {
      boxes = doubled(boxes);
    }
  }
  for (std::size_t k = 0; k + 1 < d.counts.size(); ++k) {
    const double ratio =
        static_cast<double>(d.counts[k].boxes) / static_cast<double>(d.counts[k + 1].boxes);
    const bool inner = d.counts[k].size >= kSmallestUsed && k + 2 < d.counts.size();
    d.slopes.push_back({d.counts[k].size, std::log2(ratio), inner});
  }
  return d;
}

std::optional<double> dimension(const std::vector<BoxDimension>& frames) {
  std::vector<double> used;
  for (const BoxDimension& f : frames) {
    for (const Slope& s : f.slopes) {
      if (s.used) {
        used.push_back(s.value);
      }
    }
  }
  if (used.empty()) {
    return std::nullopt;
  }
  return median(used);
}

}  // namespace xor_grid
