#include "curve/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "console/output.h"
#include "picture/colour.h"
#include "picture/png.h"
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
constexpr xor_picture::Rgb kNotANumber{0x9e, 0x9e, 0x9e};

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

// The share of a line's columns in which it lies within `tolerance` of
// another line, point for point (1 where they are equal throughout).
double shared(const Extremes& a, const Extremes& b, double tolerance) {
  std::size_t filled = 0;
  std::size_t close = 0;
  const auto near = [&](const Sample& p, const Sample& q) {
    return std::abs(p.y - q.y) <= tolerance;
  };
  for (std::size_t k = 0; k < a.columns().size() && k < b.columns().size(); ++k) {
    const Column& p = a.columns()[k];
    const Column& q = b.columns()[k];
    if (p.filled && q.filled) {
      ++filled;
      close += near(p.first, q.first) && near(p.low, q.low) && near(p.high, q.high) &&
                       near(p.last, q.last)
                   ? 1
                   : 0;
    }
  }
  return filled == 0 ? 0 : static_cast<double>(close) / static_cast<double>(filled);
}

// Output i's legend text, saying which earlier output it is drawn over, and
// whether it is dashed for that: the closest likeness to any earlier one
// (equal, within `pixel` throughout, within it in most columns) wins.
std::pair<std::string, bool> likeness(const Record& run, std::size_t i, const char* text,
                                      double pixel) {
  constexpr std::array<const char*, 3> kWords = {" (równe ", " (pokrywa się z ",
                                                 " (przeważnie pokrywa się z "};
  std::size_t best = kWords.size();
  std::size_t like = 0;
  for (std::size_t j = 0; j < i; ++j) {
    const Extremes& a = run.outputs.at(i);
    const Extremes& b = run.outputs.at(j);
    const std::size_t level = shared(a, b, 0) == 1        ? 0
                              : shared(a, b, pixel) == 1  ? 1
                              : shared(a, b, pixel) > 0.5 ? 2
                                                          : kWords.size();
    if (level < best) {
      best = level;
      like = j;
    }
  }
  if (best == kWords.size()) {
    return {text, false};
  }
  return {text + std::string(kWords.at(best)) + "Y" + std::to_string(like) + ")", true};
}

void outputs_panel(xor_picture::Svg& svg, const Frame& f, const Record& run,
                   const std::function<double(double)>& x_place,
                   const std::vector<xor_picture::Tick>& epoch_ticks, const char* epoch_title) {
  const xor_picture::LinearScale y_scale(0, 1, f.bottom(), f.top);
  const std::function<double(double)> y_place = [&](double v) { return y_scale(v); };
  xor_picture::left_axis(svg, f, xor_picture::linear_ticks(0, 1, 6), y_place, "wyjście sieci");
  xor_picture::bottom_axis(svg, f, epoch_ticks, x_place, epoch_title);
  constexpr std::array<std::size_t, xor_net::kPatterns> kColours = {0, 1, 3, 2};
  constexpr std::array<const char*, xor_net::kPatterns> kTexts = {
      "Y0: wejście 0 0, cel 0", "Y1: wejście 0 1, cel 1", "Y2: wejście 1 0, cel 1",
      "Y3: wejście 1 1, cel 0"};
  // A line within a pixel and a half of an earlier one in most of its
  // columns is dashed over it, so that both are seen, and the legend says so.
  const double pixel = 1.5 / f.height;
  std::vector<LegendEntry> entries;
  for (std::size_t i = 0; i < xor_net::kPatterns; ++i) {
    const auto [text, dashed] = likeness(run, i, kTexts.at(i), pixel);
    const std::string colour = colour_of_run(kColours.at(i));
    const std::vector<Point> line = line_of(run.outputs.at(i), x_place, y_place);
    svg.polyline(line, colour, 1.5, dashed ? " stroke-dasharray=\"7 5\"" : "");
    // A run of one epoch has no line to draw, only its point; a smaller dot
    // over an equal one leaves both seen.
    if (line.size() == 1) {
      svg.circle(line.front(), dashed ? 2.5 : 4, colour, "");
    }
    entries.push_back({colour, text, dashed ? Swatch::dashed : Swatch::line});
  }
  frame_border(svg, f);
  xor_picture::legend(svg, kLegendX, f.top, entries);
}

// The epoch axis: linear from 0 (or the first epoch shown) or logarithmic
// from the first epoch shown, to the last epoch drawn.
struct EpochScale {
  std::function<double(double)> place;
  std::vector<xor_picture::Tick> ticks;
  const char* title;
};

EpochScale epoch_scale(const std::vector<Record>& runs, const EpochAxis& axis, const Frame& f) {
  const double first = static_cast<double>(axis.first);
  const double end = static_cast<double>(std::min(axis.last, longest(runs)));
  if (axis.log) {
    const double high = std::max(end, first * 10);
    const xor_picture::LogScale scale(first, high, f.left, f.right());
    return {[scale](double v) { return scale(v); }, xor_picture::log_ticks(first, high, 8),
            "epoka (skala log.)"};
  }
  const double low = axis.first == 1 ? 0 : first;
  const double high = std::max(end, low + 10);
  const xor_picture::LinearScale scale(low, high, f.left, f.right());
  return {[scale](double v) { return scale(v); }, xor_picture::linear_ticks(low, high, 7), "epoka"};
}

}  // namespace

std::size_t columns_to_keep() { return 2 * static_cast<std::size_t>(kPlotWidth); }

std::string learning_curve(const std::vector<Record>& runs, std::int64_t limit,
                           const EpochAxis& axis) {
  const bool with_outputs = runs.size() == 1 && runs.front().with_outputs;
  const Frame errors{kLeft, 60, kPlotWidth, 320};
  const Frame outputs{kLeft, errors.bottom() + 70, kPlotWidth, 200};
  const double page_height = (with_outputs ? outputs.bottom() : errors.bottom()) + 60;
  std::vector<LegendEntry> entries;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    entries.push_back({colour_of_run(k), describe(runs[k], limit, Words::picture), Swatch::line});
  }
  // The error axis is named in powers of ten (it reaches below 0.0001), and
  // so is the threshold.
  entries.push_back(
      {kInk, "próg " + xor_picture::power_label(1, -4) + ": nauczona, gdy każdy błąd pod nim",
       Swatch::dashed});
  entries.push_back({"#ffffff", "koniec przebiegu (pełne kółko: nauczona)", Swatch::marker});
  xor_picture::Svg svg(page_width(kLegendX, entries), page_height);
  svg.text(kLeft, 30, "Uczenie sieci XOR: największy kwadrat błędu w każdej epoce", Anchor::start,
           kTitle);

  const EpochScale epochs = epoch_scale(runs, axis, errors);
  const std::function<double(double)>& x_place = epochs.place;
  const std::vector<xor_picture::Tick>& epoch_ticks = epochs.ticks;

  const ErrorRange range = error_range(runs);
  const xor_picture::LogScale y_scale(range.low, range.high, errors.bottom(), errors.top);
  const std::function<double(double)> y_place = [&](double v) {
    return y_scale(std::clamp(v, range.low, range.high));
  };
  xor_picture::left_axis(svg, errors, xor_picture::log_ticks(range.low, range.high, 8), y_place,
                         "największy kwadrat błędu (skala log.)");
  xor_picture::bottom_axis(svg, errors, epoch_ticks, x_place, with_outputs ? "" : epochs.title);
  const double threshold = y_place(xor_net::kThreshold);
  svg.line({errors.left, threshold}, {errors.right(), threshold}, kInk,
           " stroke-width=\"1.2\" stroke-dasharray=\"6 3\"");

  for (std::size_t k = 0; k < runs.size(); ++k) {
    svg.polyline(line_of(runs[k].error, x_place, y_place), colour_of_run(k), 1.5);
  }
  // The ends over every line, so that none hides another's.
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (runs[k].outcome.epochs > axis.last) {
      continue;  // the run ends past the epochs shown
    }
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
    outputs_panel(svg, outputs, runs.front(), x_place, epoch_ticks, epochs.title);
  }
  return svg.finish();
}

namespace {

constexpr int kCells = 88;    // the contour's cells along each side
constexpr int kPixels = 220;  // the raster's, drawn smoothly over the plot
constexpr double kLow = -0.5;
constexpr double kHigh = 1.5;

double input_at(double k, double count) { return kLow + (kHigh - kLow) * k / count; }

// The output over the plane as a PNG, one output a pixel, each pixel's
// colour straight from the scale; empty when it cannot be encoded.
std::optional<std::string> output_raster(const xor_net::Network& n) {
  xor_picture::Raster raster(kPixels, kPixels);
  for (int row = 0; row < kPixels; ++row) {
    const double x2 = input_at(kPixels - row - 0.5, kPixels);
    for (int col = 0; col < kPixels; ++col) {
      const double v = xor_net::output_at(n, input_at(col + 0.5, kPixels), x2);
      raster.set(col, row, v - v == 0 ? xor_picture::diverging(v) : kNotANumber);
    }
  }
  return xor_picture::png(raster);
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
    std::array<char, 400> y{};
    const std::string output(y.data(), xor_console::format_fixed(y.data(), n.Y[i], 3));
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
