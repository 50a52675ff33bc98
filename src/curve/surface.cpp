// The surface: what one trained network outputs over the input plane, its
// 0.5 contour and the training patterns.
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "console/output.h"
#include "curve/page.h"
#include "curve/picture.h"
#include "picture/colour.h"
#include "picture/png.h"
#include "picture/svg.h"

namespace xor_curve {

namespace {

// Where the output is not a number.
constexpr xor_picture::Rgb kNotANumber{0x9e, 0x9e, 0x9e};

constexpr int kCells = 88;    // the contour's cells along each side
constexpr int kPixels = 220;  // the raster's, drawn smoothly over the plot
constexpr double kLow = -0.5;
constexpr double kHigh = 1.5;

// k may be fractional: of 220 pixels, 0.5 is the middle of the first and gives about -0.495; of 88
// cells, 0 gives -0.5 and 88 gives 1.5.
double input_at(double k, double count) { return kLow + (kHigh - kLow) * k / count; }

// The output over the plane as a PNG, one output a pixel, each pixel's
// colour straight from the scale; empty when it cannot be encoded.
std::optional<std::string> output_raster(const xor_net::Network& n) {
  xor_picture::Raster raster(kPixels, kPixels);
  for (int row = 0; row < kPixels; ++row) {
    // Row 0 is the top of the image and so takes the highest x2, about 1.495; x2 falls as the rows
    // go down.
    const double x2 = input_at(kPixels - row - 0.5, kPixels);
    for (int col = 0; col < kPixels; ++col) {
      const double v = xor_net::output_at(n, input_at(col + 0.5, kPixels), x2);
      // v - v is 0 just for finite values, so an infinite output turns grey as well as one that is
      // not a number.
      raster.set(col, row, v - v == 0 ? xor_picture::diverging(v) : kNotANumber);
    }
  }
  return xor_picture::png(raster);
}

// The 0.5 contour by marching squares over the cells' corners.
std::string contour(const xor_net::Network& n, const Frame& f) {
  // One more corner than cells: 89 a side, each output computed once and shared by the cells that
  // meet there.
  constexpr std::size_t kSide = kCells + 1;
  std::vector<double> v(kSide * kSide);
  auto at = [&](int i, int j) -> double& {
    return v[static_cast<std::size_t>(j) * kSide + static_cast<std::size_t>(i)];
  };
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      at(i, j) = xor_net::output_at(n, input_at(i, kCells), input_at(j, kCells));
    }
  }
  // The width sets the step both ways, so the frame must be square; 440 over 88 cells makes 5.
  const double cell = f.width / kCells;
  auto px = [&](double i) { return f.left + i * cell; };
  auto py = [&](double j) { return f.bottom() - j * cell; };
  std::string d;
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      // Corners a, b, c, d counter-clockwise from (i, j); edge k runs from
      // corner k to corner k + 1.
      const std::array<std::array<int, 2>, 4> corner = {
          {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
      std::array<double, 4> value{};
      bool finite = true;
      for (std::size_t k = 0; k < 4; ++k) {
        value.at(k) = at(corner.at(k)[0], corner.at(k)[1]);
        finite = finite && value.at(k) - value.at(k) == 0;
      }
      // One corner that is not finite would spoil the interpolation along its edges, so the whole
      // cell is left without a line.
      if (!finite) {
        continue;
      }
      std::vector<Point> cuts;
      std::vector<std::size_t> edges;
      for (std::size_t k = 0; k < 4; ++k) {
        const double p = value.at(k);
        const double q = value.at((k + 1) % 4);
        // Exactly 0.5 counts as high. Ends on different sides cannot be equal, so q - p is not 0;
        // with p 0.2 and q 0.6, t is 0.75, three quarters along the edge. Going round the cell the
        // side changes an even number of times, which leaves 0, 2 or 4 cuts.
        if ((p >= 0.5) != (q >= 0.5)) {
          const double t = (0.5 - p) / (q - p);
          const auto& a = corner.at(k);
          const auto& b = corner.at((k + 1) % 4);
          cuts.push_back({px(a[0] + (b[0] - a[0]) * t), py(a[1] + (b[1] - a[1]) * t)});
          edges.push_back(k);
        }
      }
      std::vector<std::array<std::size_t, 2>> pairs;
      if (cuts.size() == 2) {
        pairs.push_back({0, 1});
      } else if (cuts.size() == 4) {
        // A saddle: the middle decides which corners are joined.
        const double middle = (value[0] + value[1] + value[2] + value[3]) / 4;
        // Corners 0 and 2 lie on one side, 1 and 3 on the other, and cut k sits on edge k. For
        // 0.9, 0.2, 0.8, 0.3 the middle is 0.55, on corner 0's side, so the lines cut off corners
        // 1 and 3; otherwise they cut off 0 and 2.
        if ((middle >= 0.5) == (value[0] >= 0.5)) {
          pairs = {{0, 1}, {2, 3}};
        } else {
          pairs = {{3, 0}, {1, 2}};
        }
      }
      for (const auto& [from, to] : pairs) {
        // Every segment is a subpath of its own, so the order of the cells does not matter.
        d += "M" + xor_picture::number(cuts.at(from).x) + " " +
             xor_picture::number(cuts.at(from).y) + "L" + xor_picture::number(cuts.at(to).x) + " " +
             xor_picture::number(cuts.at(to).y);
      }
    }
  }
  return d;
}

}  // namespace

std::string surface(const Record& run, std::int64_t limit) {
  const xor_net::Network& n = run.learned;
  const Frame f{80, 70, 440, 440};
  const std::string about = describe(run, limit, Words::picture);
  xor_picture::Svg svg(
      std::max(f.right() + 300, f.left + xor_picture::text_width(about, 11) + kMargin),
      f.bottom() + 60);
  svg.text(f.left, 28, "Wyjście sieci XOR po epoce " + xor_picture::whole_number(n.epoka),
           Anchor::start, kTitle);
  svg.text(f.left, 48, about);

  const xor_picture::LinearScale x_scale(kLow, kHigh, f.left, f.right());
  const xor_picture::LinearScale y_scale(kLow, kHigh, f.bottom(), f.top);
  const std::vector<xor_picture::Tick> ticks = xor_picture::linear_ticks(kLow, kHigh, 5);
  xor_picture::bottom_axis(
      svg, f, ticks, [&](double v) { return x_scale(v); }, "x1");
  xor_picture::left_axis(
      svg, f, ticks, [&](double v) { return y_scale(v); }, "x2");

  if (const std::optional<std::string> png = output_raster(n)) {
    svg.image(f.left, f.top, f.width, f.height, *png, "", false);
  }
  const std::string d = contour(n, f);
  if (!d.empty()) {
    svg.path(d, " fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"");
  }
  frame_border(svg, f);

  for (int i = 0; i < xor_net::kPatterns; ++i) {
    const Point p{x_scale(n.X[i][0]), y_scale(n.X[i][1])};
    svg.circle(p, 11, "#ffffff", " stroke=\"#000000\" stroke-width=\"1.5\"");
    svg.text(p.x, p.y + 5, std::to_string(n.Z[i]), Anchor::middle,
             " font-size=\"14\" font-weight=\"bold\"");
    // The trainer's digits; a picture says "nan" the one way, whatever sign
    // the platform's printing would show.
    std::array<char, 400> y{};
    const std::string output =
        std::isnan(n.Y[i]) ? "nan"
                           : std::string(y.data(), xor_console::format_fixed(y.data(), n.Y[i], 3));
    svg.text(p.x, p.y + 26, "Y" + std::to_string(i) + " = " + output, Anchor::middle,
             " font-weight=\"bold\" stroke=\"#ffffff\" stroke-width=\"1.5\" "
             "stroke-opacity=\"0.7\" paint-order=\"stroke\"");
  }

  const Frame bar{f.right() + 40, f.top + 20, 18, 260};
  xor_picture::colour_bar(svg, bar, xor_picture::diverging,
                          {{0, "0"}, {0.25, "0.25"}, {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}},
                          "wyjście sieci");
  std::vector<LegendEntry> entries = {
      {kInk, "kontur 0.5", Swatch::line},
      {"#ffffff", "wzorzec uczący i jego cel", Swatch::marker},
  };
  if (xor_run::State::nan == run.outcome.state) {
    entries.push_back({xor_picture::hex(kNotANumber), "wyjście nie jest liczbą", Swatch::box});
  }
  xor_picture::legend(svg, bar.left, bar.bottom() + 24, entries);
  return svg.finish();
}

}  // namespace xor_curve
