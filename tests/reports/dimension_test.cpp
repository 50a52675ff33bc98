// The box-counting dimension measured on shapes whose dimension is known,
// drawn here at 2048 x 2048, and on the small grids where there is none.
#include "reports/dimension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reports/dimension_output.h"

namespace {

using xor_grid::Outcomes;

constexpr std::size_t kSide = 2048;

Outcomes drawn(std::size_t side, const std::function<bool(std::size_t, std::size_t)>& inside) {
  Outcomes g{side, side, std::vector<bool>(side * side)};
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      g.marked[r * side + c] = inside(r, c);
    }
  }
  return g;
}

// The middle of pixel k along an axis.
double centre(std::size_t k) { return static_cast<double>(k) + 0.5; }

struct Point {
  double x, y;
};

// The Koch snowflake's outline at `depth`, around the page's centre: each
// edge of a triangle replaced, again and again, by four of a third its
// length with a bump outwards.
std::vector<Point> snowflake(double radius, int depth) {
  const double pi = std::acos(-1.0);
  const double mid = kSide / 2.0;
  std::vector<Point> outline;
  for (int k = 0; k < 3; ++k) {
    const double a = pi / 2 + 2 * pi * k / 3;
    outline.push_back({mid + radius * std::cos(a), mid + radius * std::sin(a)});
  }
  const double turn = pi / 3;
  for (int d = 0; d < depth; ++d) {
    std::vector<Point> next;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const Point p = outline[i];
      const Point q = outline[(i + 1) % outline.size()];
      const Point third{(q.x - p.x) / 3, (q.y - p.y) / 3};
      const Point a{p.x + third.x, p.y + third.y};
      const Point b{p.x + 2 * third.x, p.y + 2 * third.y};
      // The bump: the middle third turned by 60 degrees away from the inside.
      const Point tip{a.x + third.x * std::cos(turn) + third.y * std::sin(turn),
                      a.y - third.x * std::sin(turn) + third.y * std::cos(turn)};
      next.insert(next.end(), {p, a, tip, b});
    }
    outline = std::move(next);
  }
  return outline;
}

// Pixels whose centre lies inside the polygon (even-odd rule), row by row
// from the crossings of each row's centre line with the edges.
Outcomes filled(const std::vector<Point>& polygon) {
  std::vector<std::vector<double>> crossings(kSide);
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % polygon.size()];
    const double low = std::min(p.y, q.y);
    const double high = std::max(p.y, q.y);
    for (auto r = static_cast<std::size_t>(std::max(0.0, std::ceil(low - 0.5)));
         r < kSide && centre(r) < high; ++r) {
      const double y = centre(r);
      crossings[r].push_back(p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x));
    }
  }
  Outcomes g{kSide, kSide, std::vector<bool>(kSide * kSide)};
  for (std::size_t r = 0; r < kSide; ++r) {
    std::vector<double>& xs = crossings[r];
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      for (std::size_t c = 0; c < kSide; ++c) {
        g.marked[r * kSide + c] =
            g.marked[r * kSide + c] || (centre(c) > xs[k] && centre(c) < xs[k + 1]);
      }
    }
  }
  return g;
}

Outcomes random_half(std::uint32_t seed) {
  // The engine's output is fixed by the standard; a distribution's is not.
  std::mt19937 bits(seed);
  return drawn(kSide, [&bits](std::size_t, std::size_t) { return (bits() & 1U) != 0; });
}

// A shape and the frames it is drawn in: one, or a few when a single
// frame's slopes swing too far for its median to settle.
struct Shape {
  std::string name;
  std::vector<std::function<Outcomes()>> frames;
  double dimension;
};

std::string slopes_of(const std::vector<xor_grid::BoxDimension>& frames) {
  std::string s;
  for (const xor_grid::BoxDimension& d : frames) {
    for (const xor_grid::Slope& k : d.slopes) {
      s += std::to_string(k.size) + ":" + std::to_string(k.value) + (k.used ? "* " : " ");
    }
    s += "| ";
  }
  return s;
}

Outcomes half_plane() {
  return drawn(kSide,
               [](std::size_t r, std::size_t c) { return centre(c) * 5 < centre(r) * 2 + 4000; });
}

Outcomes disc() {
  const double mid = kSide / 2.0;
  return drawn(kSide, [mid](std::size_t r, std::size_t c) {
    return std::hypot(centre(r) - mid, centre(c) - mid) < 700;
  });
}

// Pascal's triangle modulo 2, shifted so that its halvings do not fall on
// the boxes' edges, as no boundary of a real grid would.
Outcomes sierpinski() {
  return drawn(kSide, [](std::size_t r, std::size_t c) { return ((r + 100) & (c + 100)) == 0; });
}

// The Koch curve's factor 3 against the boxes' factor 2 makes one frame's
// slopes swing by about 0.15 from size to size, and its median by 0.03
// with the curve's size; four sizes, as a zoom series would give, settle it.
std::vector<std::function<Outcomes()>> koch_frames() {
  std::vector<std::function<Outcomes()>> frames;
  for (const double radius : {700.0, 800.0, 900.0, 1000.0}) {
    frames.emplace_back([radius] { return filled(snowflake(radius, 7)); });
  }
  return frames;
}

TEST(Dimension, OfShapesOfKnownDimension) {
  const std::vector<Shape> shapes = {
      {"half-plane edge", {half_plane}, 1.0},
      {"disc edge", {disc}, 1.0},
      {"Koch curve", koch_frames(), std::log(4.0) / std::log(3.0)},
      {"Sierpinski triangle", {sierpinski}, std::log(3.0) / std::log(2.0)},
      {"random half-filled grid", {[] { return random_half(20261222); }}, 2.0},
  };
  for (const Shape& shape : shapes) {
    std::vector<xor_grid::BoxDimension> measured;
    for (const auto& frame : shape.frames) {
      measured.push_back(xor_grid::measure(frame()));
      ASSERT_EQ(measured.back().problem, xor_grid::Problem::none) << shape.name;
    }
    const std::optional<double> found = xor_grid::dimension(measured);
    ASSERT_TRUE(found.has_value()) << shape.name;
    EXPECT_NEAR(*found, shape.dimension, 0.05) << shape.name << ": " << slopes_of(measured);
  }
}

// Pixel (r, c) of the boundary stands for cells r..r+1 by c..c+1.
TEST(Dimension, BoundaryPixelsHoldBothOutcomes) {
  const Outcomes grid{3,
                      4,
                      {true, true, false, false,  //
                       true, true, false, false,  //
                       true, true, true, true}};
  const Outcomes b = xor_grid::boundary(grid);
  ASSERT_EQ(b.rows, 2U);
  ASSERT_EQ(b.columns, 3U);
  EXPECT_EQ(b.marked, (std::vector<bool>{false, true, false,  //
                                         false, true, true}));
}

// Whichever cell of a 2 x 2 block differs, the diagonal one too, the block
// is on the boundary.
TEST(Dimension, EachCellOfABlockPutsItOnTheBoundary) {
  for (std::size_t odd = 0; odd < 4; ++odd) {
    Outcomes block{2, 2, std::vector<bool>(4, true)};
    block.marked[odd] = false;
    EXPECT_EQ(xor_grid::boundary(block).marked, std::vector<bool>{true}) << odd;
  }
  EXPECT_EQ(xor_grid::boundary(Outcomes{2, 2, std::vector<bool>(4, true)}).marked,
            std::vector<bool>{false});
}

// The staircase r + c < 65 on 65 x 65 cells: its boundary pixels are those
// with r + c of 63 or 64 (2 * 64 - 1 of them), and on n x n boxes it crosses
// the 2n - 1 whose two indices add up to n - 1 or n. The boundary's side, 64,
// is a power of two times 4, so the largest box, 16, is counted too.
TEST(Dimension, CountsEveryBoxOfAStaircase) {
  const xor_grid::BoxDimension d =
      xor_grid::measure(drawn(65, [](std::size_t r, std::size_t c) { return r + c < 65; }));
  std::vector<std::pair<std::size_t, std::uint64_t>> counts;
  for (const xor_grid::BoxCount& k : d.counts) {
    counts.emplace_back(k.size, k.boxes);
  }
  EXPECT_EQ(counts, (std::vector<std::pair<std::size_t, std::uint64_t>>{
                        {1, 127}, {2, 63}, {4, 31}, {8, 15}, {16, 7}}));
}

TEST(Dimension, NoNumberWithoutABoundaryOrRoomForBoxes) {
  struct Case {
    std::string name;
    Outcomes grid;
    xor_grid::Problem problem;
  };
  const auto edge = [](std::size_t r, std::size_t c) { return c < r; };
  Outcomes one_cell = drawn(100, [](std::size_t, std::size_t) { return false; });
  one_cell.marked[5 * 100 + 7] = true;
  const std::vector<Case> cases = {
      {"64 x 64", drawn(64, edge), xor_grid::Problem::too_small},
      {"65 x 64", Outcomes{65, 64, std::vector<bool>(std::size_t{65} * 64, true)},
       xor_grid::Problem::too_small},
      {"empty", Outcomes{}, xor_grid::Problem::too_small},
      {"all marked", drawn(100, [](std::size_t, std::size_t) { return true; }),
       xor_grid::Problem::no_boundary},
      {"none marked", drawn(100, [](std::size_t, std::size_t) { return false; }),
       xor_grid::Problem::no_boundary},
      {"65 x 65", drawn(65, edge), xor_grid::Problem::none},
      {"one cell", one_cell, xor_grid::Problem::none},
  };
  for (const Case& c : cases) {
    const xor_grid::BoxDimension d = xor_grid::measure(c.grid);
    EXPECT_EQ(d.problem, c.problem) << c.name;
    EXPECT_EQ(xor_grid::dimension({d}).has_value(), c.problem == xor_grid::Problem::none) << c.name;
  }
  EXPECT_FALSE(xor_grid::dimension({}).has_value());
}

// A boundary across a long narrow grid: the boxes go by its shorter side.
TEST(Dimension, OfANarrowGrid) {
  Outcomes g{80, 1000, std::vector<bool>(std::size_t{80} * 1000)};
  for (std::size_t r = 0; r < g.rows; ++r) {
    for (std::size_t c = 0; c < g.columns; ++c) {
      g.marked[r * g.columns + c] = c < 500;
    }
  }
  const xor_grid::BoxDimension d = xor_grid::measure(g);
  ASSERT_EQ(d.counts.size(), 5U);  // 1 to 16: a quarter of 79
  EXPECT_EQ(d.counts.front().boxes, 80U - 1);
  EXPECT_EQ(xor_grid::dimension({d}), 1.0);
}

// The sink without a command line: a grid where every cell trained has no
// boundary, and its report and plot say so instead of giving a number.
TEST(Dimension, SinkSaysWhyThereIsNoNumber) {
  const xor_grid::Range axis = xor_grid::parse_list("1:65:1", 100);
  const xor_grid::Plan plan = xor_grid::Plan::grid(axis.values, axis.values, 500);
  xor_grid::BoundaryDimension sink(plan);
  const xor_grid::Cell trained{xor_grid::State::trained, 10};
  for (std::uint64_t k = 0; k < plan.pair_count(); ++k) {
    sink.add({k, &plan.rate(k), &plan.beta(k), &trained, 1});
  }
  const std::string text = sink.text();
  EXPECT_NE(text.find("\nwymiar: brak granicy: wszystkie komorki sa nauczone w limicie 500 epok\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"nauczona w limicie 500 epok\" zalezy od limitu"), std::string::npos);
  EXPECT_NE(sink.svg().find("Brak wymiaru: brak granicy: wszystkie"), std::string::npos);
}

}  // namespace
