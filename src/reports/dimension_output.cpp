#include "reports/dimension_output.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <optional>

#include "picture/svg.h"

namespace xor_grid {

namespace {

using xor_picture::Anchor;
using xor_picture::Frame;
using xor_picture::Point;
using xor_picture::Tick;

// A slope or a dimension to four places, as every place shows it.
std::string fixed4(double v) {
  char s[32];
  (void)std::snprintf(s, sizeof s, "%.4f", v);
  return s;
}

std::string padded(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string epochs_of(std::int64_t limit) { return "w limicie " + std::to_string(limit) + " epok"; }

constexpr double kLeft = 80;
constexpr double kTop = 70;
constexpr double kPlot = 460;
constexpr double kLegendX = kLeft + kPlot + 30;
constexpr double kWidth = kLegendX + 230;
constexpr double kHeight = kTop + kPlot + 70;
constexpr const char* kCounts = "#1f4e9a";
constexpr const char* kUsed = "#d1495b";
constexpr const char* kSkipped = "#9a9a9a";

// Box sizes along the bottom, the largest at the left, so that the line
// climbs with log(1/size) and its slope is the dimension.
struct Axes {
  Frame frame{kLeft, kTop, kPlot, kPlot};
  double big, small, few, many;  // sizes and counts at the frame's edges

  double x(double size) const {
    return frame.left + frame.width * std::log(big / size) / std::log(big / small);
  }
  double y(double boxes) const {
    return frame.bottom() - frame.height * std::log(boxes / few) / std::log(many / few);
  }
  Point at(const BoxCount& c) const {
    return {x(static_cast<double>(c.size)), y(static_cast<double>(c.boxes))};
  }
};

Axes axes_for(const BoxDimension& d) {
  Axes a{};
  a.big = static_cast<double>(d.counts.back().size) * std::sqrt(2.0);
  a.small = static_cast<double>(d.counts.front().size) / std::sqrt(2.0);
  a.few = std::pow(10.0, std::floor(std::log10(static_cast<double>(d.counts.back().boxes))));
  a.many =
      std::pow(10.0, std::ceil(std::log10(static_cast<double>(d.counts.front().boxes) * 1.01)));
  return a;
}

void draw_axes(xor_picture::Svg& svg, const Axes& a, const BoxDimension& d) {
  std::vector<Tick> sizes;
  for (const BoxCount& c : d.counts) {
    sizes.push_back({static_cast<double>(c.size), std::to_string(c.size)});
  }
  xor_picture::bottom_axis(
      svg, a.frame, sizes, [&a](double s) { return a.x(s); },
      "bok pudełka w pikselach (log 1/bok rośnie w prawo)");
  xor_picture::left_axis(
      svg, a.frame, xor_picture::log_ticks(a.few, a.many, 8), [&a](double n) { return a.y(n); },
      "liczba pudełek z granicą");
  svg.rect(a.frame.left, a.frame.top, a.frame.width, a.frame.height, "none", " stroke=\"#000000\"");
}

// Each local slope as a segment between its two sizes, its value beside it;
// the dimension as a dashed line of its slope through the middle of the
// used points.
void draw_slopes(xor_picture::Svg& svg, const Axes& a, const BoxDimension& d,
                 std::optional<double> dimension) {
  std::vector<Point> used;
  for (std::size_t k = 0; k < d.slopes.size(); ++k) {
    const Slope& s = d.slopes[k];
    const Point p = a.at(d.counts[k]);
    const Point q = a.at(d.counts[k + 1]);
    svg.line(p, q, s.used ? kUsed : kSkipped,
             s.used ? " stroke-width=\"3\"" : " stroke-width=\"1.5\"");
    svg.text((p.x + q.x) / 2 + 8, (p.y + q.y) / 2 + 14, fixed4(s.value), Anchor::start,
             s.used ? " font-size=\"10\"" : " font-size=\"10\" fill=\"#707070\"");
    if (s.used) {
      used.push_back(p);
      used.push_back(q);
    }
  }
  for (const BoxCount& c : d.counts) {
    svg.circle(a.at(c), 3.5, kCounts);
  }
  if (!dimension || used.empty()) {
    return;
  }
  Point mid{0, 0};
  for (const Point& p : used) {
    mid = {mid.x + p.x / static_cast<double>(used.size()),
           mid.y + p.y / static_cast<double>(used.size())};
  }
  // Pixels per decade differ between the axes; the slope is turned into
  // pixels through them.
  const double per_x = a.frame.width / std::log(a.big / a.small);
  const double per_y = a.frame.height / std::log(a.many / a.few);
  const double rise = *dimension * per_y / per_x;
  // As far each way as the frame allows.
  const Frame& f = a.frame;
  const double left = std::max(f.left - mid.x, (mid.y - f.bottom()) / rise);
  const double right = std::min(f.right() - mid.x, (mid.y - f.top) / rise);
  svg.line({mid.x + left, mid.y - rise * left}, {mid.x + right, mid.y - rise * right}, "#000000",
           " stroke-width=\"1.2\" stroke-dasharray=\"6 3\"");
}

}  // namespace

BoundaryDimension::BoundaryDimension(const Plan& plan, xor_console::Output* text, OpenedFile* plot)
    : plan_(plan), text_(text), plot_(plot) {
  assert(!plan.listed());
  trained_.rows = plan.rates().size();
  trained_.columns = plan.betas().size();
  trained_.marked.assign(trained_.rows * trained_.columns, false);
}

void BoundaryDimension::add(const PairCells& pair) {
  if (pair.answer().state == State::trained) {
    trained_.marked[pair.pair] = true;
    ++trained_count_;
  }
}

Ending BoundaryDimension::finish(bool all) {
  if (!all) {
    return {};
  }
  if (text_ != nullptr) {
    text_->text(text());
  }
  return {plot_ != nullptr ? plot_->write(svg(), "nie mozna zapisac wykresu wymiaru") : 0};
}

const BoxDimension& BoundaryDimension::measured() {
  if (!measured_) {
    dimension_ = measure(trained_);
    measured_ = true;
  }
  return dimension_;
}

std::string BoundaryDimension::no_number() const {
  if (dimension_.problem == Problem::too_small) {
    return too_small_for_dimension(trained_.rows, trained_.columns);
  }
  return trained_count_ == 0
             ? "brak granicy: zadna komorka nie jest nauczona " + epochs_of(plan_.limit())
             : "brak granicy: wszystkie komorki sa nauczone " + epochs_of(plan_.limit());
}

std::string BoundaryDimension::text() {
  const BoxDimension& d = measured();
  std::string s = "\nWymiar pudelkowy granicy miedzy komorkami nauczonymi a pozostalymi\n";
  s += "(granica \"nauczona " + epochs_of(plan_.limit()) +
       "\" zalezy od limitu: przy innym jest inna)\n\n";
  if (d.problem != Problem::none) {
    return s + "wymiar: " + no_number() + "\n";
  }
  s += "  bok  pudelek  nachylenie\n";
  for (std::size_t k = 0; k < d.counts.size(); ++k) {
    s += padded(std::to_string(d.counts[k].size), 5) + padded(std::to_string(d.counts[k].boxes), 9);
    if (k < d.slopes.size()) {
      s += padded(fixed4(d.slopes[k].value), 12) + (d.slopes[k].used ? " *" : "");
    }
    s += "\n";
  }
  s += "\nwymiar: " + fixed4(*dimension({d})) +
       " (mediana nachylen z *; nachylenie od boku do dwa razy wiekszego; boki ponizej " +
       std::to_string(kSmallestUsed) + " i ostatnie nachylenie pominiete)\n";
  return s;
}

std::string BoundaryDimension::svg() {
  const BoxDimension& d = measured();
  const std::vector<GridValue>& rates = plan_.rates();
  const std::vector<GridValue>& betas = plan_.betas();
  xor_picture::Svg svg(kWidth, kHeight);
  svg.text(kLeft, 24, "Wymiar pudełkowy granicy: komórki nauczone a pozostałe", Anchor::start,
           " font-size=\"15\" font-weight=\"bold\"");
  svg.text(kLeft, 44,
           "siatka " + std::to_string(rates.size()) + " × " + std::to_string(betas.size()) +
               ": wsp. uczenia " + rates.front().text + " … " + rates.back().text + ", beta " +
               betas.front().text + " … " + betas.back().text);
  svg.text(kLeft, 60,
           "granica „nauczona w limicie " + std::to_string(plan_.limit()) +
               " epok” zależy od limitu: przy innym jest inna");
  if (d.problem != Problem::none) {
    svg.text(kLeft, kTop + 40, "Brak wymiaru: " + no_number(), Anchor::start, " font-size=\"13\"");
    return svg.finish();
  }
  const std::optional<double> dim = dimension({d});
  const Axes a = axes_for(d);
  draw_axes(svg, a, d);
  draw_slopes(svg, a, d, dim);
  xor_picture::legend(
      svg, kLegendX, kTop,
      {{kCounts, "liczba pudełek", xor_picture::Swatch::marker},
       {kUsed, "nachylenie wzięte do mediany", xor_picture::Swatch::line},
       {kSkipped, "nachylenie pominięte", xor_picture::Swatch::line},
       {"#000000", "wymiar " + fixed4(*dim) + " (mediana)", xor_picture::Swatch::dashed}});
  return svg.finish();
}

std::string too_small_for_dimension(std::size_t rows, std::size_t columns) {
  if (rows >= kMinSide && columns >= kMinSide) {
    return "";
  }
  return "siatka " + std::to_string(rows) + " x " + std::to_string(columns) +
         " jest za mala na wymiar pudelkowy: potrzeba co najmniej " + std::to_string(kMinSide) +
         " x " + std::to_string(kMinSide) + " komorek";
}

}  // namespace xor_grid
