// The learning curve: each run's largest squared error by epoch, and a
// single run's outputs under it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "curve/page.h"
#include "curve/picture.h"
#include "picture/colour.h"
#include "picture/svg.h"

namespace xor_curve {

namespace {

constexpr double kPlotWidth = 560;
constexpr double kLeft = 90;
constexpr double kLegendX = kLeft + kPlotWidth + 30;
constexpr double kPageWidth = kLegendX + 330;  // at least, for short legends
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

}  // namespace xor_curve
