#include "curve/picture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "console/output.h"
#include "picture/colour.h"
#include "picture/svg.h"

namespace xor_curve {

namespace {

using xor_picture::Anchor;
using xor_picture::Frame;
using xor_picture::LegendEntry;
using xor_picture::Point;
using xor_picture::Swatch;

constexpr double kPlotWidth = 560;
constexpr double kLeft = 90;
constexpr double kLegendX = kLeft + kPlotWidth + 30;
constexpr double kPageWidth = kLegendX + 330;  // at least, for short legends
constexpr double kMargin = 20;                 // right of the longest legend text
constexpr const char* kInk = "#000000";
constexpr const char* kTitle = " font-size=\"15\" font-weight=\"bold\"";

std::string colour_of_run(std::size_t k) { return xor_picture::hex(xor_picture::distinct(k)); }

// A page wide enough for a legend at `x`: its texts stand 30 px right of
// the swatches in the page's 11 px font.
double page_width(double x, const std::vector<LegendEntry>& entries) {
  double width = kPageWidth;
  for (const LegendEntry& e : entries) {
    width = std::max(width, x + 30 + xor_picture::text_width(e.text, 11) + kMargin);
  }
  return width;
}

void frame_border(xor_picture::Svg& svg, const Frame& f) {
  svg.rect(f.left, f.top, f.width, f.height, "none", " stroke=\"#000000\"");
}

// The error axis: from a power of ten under both the smallest error and the
// threshold to one over the largest, but not below 1e-12, where the line
// would say nothing more.
struct ErrorRange {
  double low, high;
};

ErrorRange error_range(const std::vector<Record>& runs) {
  double smallest = xor_net::kThreshold;
  double largest = 0;
  for (const Record& r : runs) {
    for (const Column& c : r.error.columns()) {
      if (c.filled) {
        if (c.low.y > 0) {
          smallest = std::min(smallest, c.low.y);
        }
        largest = std::max(largest, c.high.y);
      }
    }
  }
  double low = std::pow(10.0, std::floor(std::log10(smallest)));
  if (low >= xor_net::kThreshold) {
    low = xor_net::kThreshold / 10;
  }
  low = std::max(low, 1e-12);
  const double high =
      std::max(std::pow(10.0, std::ceil(std::log10(std::max(largest, low)))), low * 10);
  return {low, high};
}

std::int64_t longest(const std::vector<Record>& runs) {
  std::int64_t most = 10;
  for (const Record& r : runs) {
    most = std::max(most, r.outcome.epochs);
  }
  return most;
}

// The last point a run drew.
const Sample* last_point(const Extremes& e) {
  const auto c = std::find_if(e.columns().rbegin(), e.columns().rend(),
                              [](const Column& column) { return column.filled; });
  return c == e.columns().rend() ? nullptr : &c->last;
}

std::vector<Point> line_of(const Extremes& e, const std::function<double(double)>& x_place,
                           const std::function<double(double)>& y_place) {
  const std::vector<Sample> samples = trace(e, x_place);
  std::vector<Point> points(samples.size());
  std::transform(samples.begin(), samples.end(), points.begin(), [&](const Sample& s) {
    return Point{x_place(static_cast<double>(s.x)), y_place(s.y)};
  });
  return points;
}

void outputs_panel(xor_picture::Svg& svg, const Frame& f, const Record& run,
                   const std::function<double(double)>& x_place,
                   const std::vector<xor_picture::Tick>& epoch_ticks) {
  const xor_picture::LinearScale y_scale(0, 1, f.bottom(), f.top);
  const std::function<double(double)> y_place = [&](double v) { return y_scale(v); };
  xor_picture::left_axis(svg, f, xor_picture::linear_ticks(0, 1, 6), y_place, "wyjscie sieci");
  xor_picture::bottom_axis(svg, f, epoch_ticks, x_place, "epoka");
  // Y1 and Y2 are always equal, so Y2 is dashed over Y1 to show both.
  constexpr std::array<const char*, xor_net::kPatterns> kExtra = {"", "",
                                                                  " stroke-dasharray=\"7 5\"", ""};
  constexpr std::array<std::size_t, xor_net::kPatterns> kColours = {0, 1, 3, 2};
  std::vector<LegendEntry> entries;
  for (std::size_t i = 0; i < xor_net::kPatterns; ++i) {
    const std::string colour = colour_of_run(kColours.at(i));
    svg.polyline(line_of(run.outputs.at(i), x_place, y_place), colour, 1.5, kExtra.at(i));
    entries.push_back({colour, "", i == 2 ? Swatch::dashed : Swatch::line});
  }
  entries[0].text = "Y0: wejscie 0 0, cel 0";
  entries[1].text = "Y1: wejscie 0 1, cel 1";
  entries[2].text = "Y2: wejscie 1 0, cel 1 (rowne Y1)";
  entries[3].text = "Y3: wejscie 1 1, cel 0";
  frame_border(svg, f);
  xor_picture::legend(svg, kLegendX, f.top, entries);
}

}  // namespace

std::size_t columns_to_keep() { return 2 * static_cast<std::size_t>(kPlotWidth); }

std::string learning_curve(const std::vector<Record>& runs, std::int64_t limit) {
  const bool with_outputs = runs.size() == 1 && runs.front().with_outputs;
  const Frame errors{kLeft, 60, kPlotWidth, 320};
  const Frame outputs{kLeft, errors.bottom() + 70, kPlotWidth, 200};
  const double page_height = (with_outputs ? outputs.bottom() : errors.bottom()) + 60;
  std::vector<LegendEntry> entries;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    entries.push_back({colour_of_run(k), describe(runs[k], limit), Swatch::line});
  }
  entries.push_back({kInk, "prog 0.0001: nauczona, gdy kazdy blad pod nim", Swatch::dashed});
  entries.push_back({"#ffffff", "koniec przebiegu (pelne kolko: nauczona)", Swatch::marker});
  xor_picture::Svg svg(page_width(kLegendX, entries), page_height);
  svg.text(kLeft, 30, "Uczenie sieci XOR: najwiekszy kwadrat bledu w kazdej epoce", Anchor::start,
           kTitle);

  const double most = static_cast<double>(longest(runs));
  const xor_picture::LinearScale x_scale(0, most, errors.left, errors.right());
  const std::function<double(double)> x_place = [&](double v) { return x_scale(v); };
  const std::vector<xor_picture::Tick> epoch_ticks = xor_picture::linear_ticks(0, most, 7);

  const ErrorRange range = error_range(runs);
  const xor_picture::LogScale y_scale(range.low, range.high, errors.bottom(), errors.top);
  const std::function<double(double)> y_place = [&](double v) {
    return y_scale(std::clamp(v, range.low, range.high));
  };
  xor_picture::left_axis(svg, errors, xor_picture::log_ticks(range.low, range.high, 8), y_place,
                         "najwiekszy kwadrat bledu (skala log.)");
  xor_picture::bottom_axis(svg, errors, epoch_ticks, x_place, with_outputs ? "" : "epoka");
  const double threshold = y_place(xor_net::kThreshold);
  svg.line({errors.left, threshold}, {errors.right(), threshold}, kInk,
           " stroke-width=\"1.2\" stroke-dasharray=\"6 3\"");

  for (std::size_t k = 0; k < runs.size(); ++k) {
    svg.polyline(line_of(runs[k].error, x_place, y_place), colour_of_run(k), 1.5);
  }
  // The ends over every line, so that none hides another's.
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (const Sample* end = last_point(runs[k].error)) {
      const bool trained = runs[k].outcome.state == xor_run::State::trained;
      const std::string colour = colour_of_run(k);
      svg.circle({x_place(static_cast<double>(end->x)), y_place(end->y)}, 4.5,
                 trained ? colour : "#ffffff",
                 trained ? " stroke=\"#000000\"" : " stroke=\"#000000\" stroke-width=\"1.5\"");
    }
  }
  frame_border(svg, errors);
  xor_picture::legend(svg, kLegendX, errors.top, entries);

  if (with_outputs) {
    outputs_panel(svg, outputs, runs.front(), x_place, epoch_ticks);
  }
  return svg.finish();
}

namespace {

constexpr int kCells = 88;  // heatmap cells along each side
constexpr double kLow = -0.5;
constexpr double kHigh = 1.5;
constexpr int kLevels = 40;  // shades of the scale, so that neighbours share a rectangle

double input_at(double k, double count) { return kLow + (kHigh - kLow) * k / count; }

std::string shade(double v) {
  if (!(v - v == 0)) {
    return "#9e9e9e";
  }
  return xor_picture::hex(xor_picture::diverging(std::round(v * kLevels) / kLevels));
}

// One row of cells: neighbours of one shade drawn as one rectangle.
void heatmap_row(xor_picture::Svg& svg, const xor_net::Network& n, int row, const Frame& f) {
  const double cell = f.width / kCells;
  const double x2 = input_at(kCells - row - 0.5, kCells);
  std::string run_colour;
  int run_start = 0;
  for (int col = 0; col <= kCells; ++col) {
    const std::string colour =
        col < kCells ? shade(xor_net::output_at(n, input_at(col + 0.5, kCells), x2)) : "";
    if (col == kCells || (col > 0 && colour != run_colour)) {
      // Half a pixel over into the next, so no seam shows.
      const double width = (col - run_start) * cell + (col < kCells ? 0.5 : 0);
      svg.rect(f.left + run_start * cell, f.top + row * cell, width,
               row + 1 < kCells ? cell + 0.5 : cell, run_colour);
      run_start = col;
    }
    run_colour = colour;
  }
}

// The 0.5 contour by marching squares over the cells' corners.
std::string contour(const xor_net::Network& n, const Frame& f) {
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
      if (!finite) {
        continue;
      }
      std::vector<Point> cuts;
      std::vector<std::size_t> edges;
      for (std::size_t k = 0; k < 4; ++k) {
        const double p = value.at(k);
        const double q = value.at((k + 1) % 4);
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
        if ((middle >= 0.5) == (value[0] >= 0.5)) {
          pairs = {{0, 1}, {2, 3}};
        } else {
          pairs = {{3, 0}, {1, 2}};
        }
      }
      for (const auto& [from, to] : pairs) {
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
  const std::string about = describe(run, limit);
  xor_picture::Svg svg(
      std::max(f.right() + 300, f.left + xor_picture::text_width(about, 11) + kMargin),
      f.bottom() + 60);
  svg.text(f.left, 28, "Wyjscie sieci XOR po epoce " + std::to_string(n.epoka), Anchor::start,
           kTitle);
  svg.text(f.left, 48, about);

  const xor_picture::LinearScale x_scale(kLow, kHigh, f.left, f.right());
  const xor_picture::LinearScale y_scale(kLow, kHigh, f.bottom(), f.top);
  const std::vector<xor_picture::Tick> ticks = xor_picture::linear_ticks(kLow, kHigh, 5);
  xor_picture::bottom_axis(
      svg, f, ticks, [&](double v) { return x_scale(v); }, "x1");
  xor_picture::left_axis(
      svg, f, ticks, [&](double v) { return y_scale(v); }, "x2");

  for (int row = 0; row < kCells; ++row) {
    heatmap_row(svg, n, row, f);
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
    std::array<char, 400> y{};
    const std::string output(y.data(), xor_console::format_fixed(y.data(), n.Y[i], 3));
    svg.text(p.x, p.y + 26, "Y" + std::to_string(i) + " = " + output, Anchor::middle,
             " font-weight=\"bold\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\"");
  }

  const Frame bar{f.right() + 40, f.top + 20, 18, 260};
  xor_picture::colour_bar(svg, bar, xor_picture::diverging,
                          {{0, "0"}, {0.25, "0.25"}, {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}},
                          "wyjscie sieci");
  std::vector<LegendEntry> entries = {
      {kInk, "kontur 0.5", Swatch::line},
      {"#ffffff", "wzorzec uczacy i jego cel", Swatch::marker},
  };
  if (xor_run::State::nan == run.outcome.state) {
    entries.push_back({"#9e9e9e", "wyjscie nie jest liczba", Swatch::box});
  }
  xor_picture::legend(svg, bar.left, bar.bottom() + 24, entries);
  return svg.finish();
}

}  // namespace xor_curve
