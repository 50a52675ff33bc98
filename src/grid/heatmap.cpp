#include "grid/heatmap.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "grid/map.h"
#include "grid/text_report.h"
#include "picture/colour.h"
#include "picture/png.h"
#include "picture/svg.h"

namespace xor_grid {

namespace {

using xor_picture::Anchor;
using xor_picture::text_width;

constexpr double kFont = 11;  // the page's font size
// sin 45 degrees: how far a label turned by 45 degrees reaches down and across.
constexpr double kSlant = 0.7071;

// Every how many values an axis is labelled, so that labels `room` apart do
// not overlap.
std::size_t label_step(double cell, double room) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(room / cell)));
}

// How long an axis of `n` cells is drawn: cells of up to 48 pixels, but
// never shorter than 240 pixels, so that a single row or column is no strip,
// nor longer than 720. The area's sides are thus at most 3 to 1.
double axis_length(std::size_t n) {
  return std::clamp(48.0 * static_cast<double>(n), 240.0, 720.0);
}

double widest(const std::vector<GridValue>& values, std::size_t step) {
  double w = 0;
  for (std::size_t k = 0; k < values.size(); k += step) {
    w = std::max(w, text_width(values[k].text, kFont));
  }
  return w;
}

// Where everything of a heatmap goes, from the lengths of its labels.
struct Layout {
  double cell_width, cell_height;
  std::size_t row_step, column_step;
  xor_picture::Frame area;
  double legend_x;
  double width, height;  // of the page
};

std::string limit_text(std::int64_t limit) {
  return "L: nie nauczona w " + std::to_string(limit) + " epok";
}

const char* const kNanText = "NaN: wyjscia przestaly byc liczbami";
const char* const kStalledText = "Z: zastoj, wagi przestaly sie zmieniac";
const char* const kBarTitle = "epoki (skala logarytmiczna)";

Layout layout(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
              std::int64_t limit, const std::vector<xor_picture::Tick>& ticks) {
  Layout l{};
  const double width = axis_length(betas.size());
  const double height = axis_length(rates.size());
  l.cell_width = width / static_cast<double>(betas.size());
  l.cell_height = height / static_cast<double>(rates.size());
  l.row_step = label_step(l.cell_height, 18);
  l.column_step = label_step(l.cell_width, 20);
  const double row_labels = widest(rates, l.row_step);
  const double column_labels = widest(betas, l.column_step);
  // From the page's edge: the upright axis title, a gap, the row labels and
  // their gap to the area; the first column label slants down to the left
  // and must not leave the page either.
  const double left = std::max(12 + kFont + 10 + row_labels + 6,
                               12 + (column_labels + kFont) * kSlant - l.cell_width / 2);
  l.area = {left, 50, width, height};
  // Below the area: the slanted labels, then the axis title.
  const double labels_depth = 8 + (column_labels + kFont) * kSlant;
  l.legend_x = l.area.right() + 30;
  double legend_width =
      std::max({text_width(kBarTitle, kFont), 30 + text_width(limit_text(limit), kFont),
                30 + text_width(kNanText, kFont), 30 + text_width(kStalledText, kFont)});
  for (const xor_picture::Tick& t : ticks) {
    legend_width = std::max(legend_width, 25 + text_width(t.label, kFont));
  }
  l.width = l.legend_x + legend_width + 12;
  l.height = std::max(l.area.bottom() + labels_depth + 16 + 12, l.area.top + 300);
  return l;
}

// The colour bar's named epochs, each at its place on the scale (0 to 1).
std::vector<xor_picture::Tick> bar_ticks(const EpochRange& range) {
  std::vector<xor_picture::Tick> ticks;
  if (range.most == 0) {
    return {{0.5, "brak nauczonych"}};
  }
  const double low = static_cast<double>(range.fewest);
  const double high = static_cast<double>(range.most);
  if (high > low) {
    for (const xor_picture::Tick& t : xor_picture::log_ticks(low, high, 6)) {
      if (!t.label.empty()) {
        ticks.push_back({scale_position(t.value, range), t.label});
      }
    }
  }
  if (ticks.size() < 2) {
    // Too short a range for round numbers: its ends.
    ticks = {{0, std::to_string(range.fewest)},
             {high > low ? 1.0 : 0.5, std::to_string(range.most)}};
  }
  return ticks;
}

// The page of a heatmap, all but its cells: title, axes with their labels,
// the colour bar and the states' legend.
xor_picture::Svg page(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                      std::int64_t limit, const EpochRange& range, Layout& l) {
  const std::vector<xor_picture::Tick> ticks = bar_ticks(range);
  l = layout(rates, betas, limit, ticks);
  xor_picture::Svg s(l.width, l.height);
  s.text(l.area.left, 22, "Epoki do nauczenia sieci XOR", Anchor::start,
         " font-size=\"15\" font-weight=\"bold\"");
  return s;
}

void axes_and_legend(xor_picture::Svg& s, const std::vector<GridValue>& rates,
                     const std::vector<GridValue>& betas, std::int64_t limit,
                     const EpochRange& range, const Layout& l) {
  const xor_picture::Frame& a = l.area;
  s.rect(a.left, a.top, a.width, a.height, "none", " stroke=\"#000000\" stroke-width=\"1\"");
  for (std::size_t r = 0; r < rates.size(); r += l.row_step) {
    s.text(a.left - 6, a.top + l.cell_height * (static_cast<double>(r) + 0.5) + 4, rates[r].text,
           Anchor::end);
  }
  double labels_depth = 0;
  for (std::size_t b = 0; b < betas.size(); b += l.column_step) {
    labels_depth = std::max(labels_depth, (text_width(betas[b].text, kFont) + kFont) * kSlant);
    s.text(a.left + l.cell_width * (static_cast<double>(b) + 0.5) + 3, a.bottom() + 8,
           betas[b].text, Anchor::end, "", -45);
  }
  s.text(a.left + a.width / 2, a.bottom() + 8 + labels_depth + 16, "beta", Anchor::middle);
  s.text(12 + kFont, a.top + a.height / 2, "wspolczynnik uczenia", Anchor::middle, "", -90);

  // The scale: a bar from most epochs at the top to fewest at the bottom,
  // named at round numbers of epochs.
  const xor_picture::Frame bar{l.legend_x, a.top, 18, 200};
  xor_picture::colour_bar(s, bar, xor_picture::sequential, bar_ticks(range), kBarTitle);
  const std::vector<xor_picture::LegendEntry> states = {
      {xor_picture::hex(kLimitColour), limit_text(limit), xor_picture::Swatch::box},
      {xor_picture::hex(kNanColour), kNanText, xor_picture::Swatch::box},
      {xor_picture::hex(kStalledColour), kStalledText, xor_picture::Swatch::box},
  };
  xor_picture::legend(s, l.legend_x - 5, bar.bottom() + 20, states);
}

}  // namespace

bool draws_cells(std::uint64_t rows, std::uint64_t columns) {
  // Cells under 2 pixels would leave seams between them, and each takes
  // some 150 bytes.
  return rows * columns <= kMaxVectorCells && rows <= 360 && columns <= 360;
}

std::string svg(const Grid& grid) {
  EpochRange range;
  for (const Cell& c : grid.cells) {
    range.add(c);
  }
  Layout l{};
  xor_picture::Svg s = page(grid.rates, grid.betas, grid.limit, range, l);
  // The table's marks, where a cell has room for the longest of them.
  const bool marked = l.cell_width >= text_width("NaN", kFont) + 4 && l.cell_height >= 14;
  // Cells edge to edge, without the seams smoothing would draw between them.
  s.group(" shape-rendering=\"crispEdges\"");
  for (std::size_t r = 0; r < grid.rates.size(); ++r) {
    for (std::size_t b = 0; b < grid.betas.size(); ++b) {
      const Cell& c = grid.at(r, b);
      const double x = l.area.left + l.cell_width * static_cast<double>(b);
      const double y = l.area.top + l.cell_height * static_cast<double>(r);
      // The exact figures show when the pointer rests on a cell.
      s.rect_titled(x, y, l.cell_width, l.cell_height, xor_picture::hex(cell_colour(c, range)),
                    "wsp_ucz " + grid.rates[r].text + ", beta " + grid.betas[b].text + ": " +
                        state_name(c.state) + ", " + std::to_string(c.epochs) + " epok");
      if (marked && c.state != State::trained) {
        s.text(x + l.cell_width / 2, y + l.cell_height / 2 + 4, mark(c), Anchor::middle);
      }
    }
  }
  s.end_group();
  axes_and_legend(s, grid.rates, grid.betas, grid.limit, range, l);
  return s.finish();
}

std::string svg(const RasterGrid& grid) {
  Layout l{};
  xor_picture::Svg s = page(grid.rates, grid.betas, grid.limit, grid.epochs, l);
  // The last block on an axis may hold fewer cells than the others; the
  // picture reaches past the area by the cells it lacks and is cut there.
  const auto blocks = [](std::size_t n, std::uint64_t per) { return (n + per - 1) / per * per; };
  const double width =
      l.cell_width * static_cast<double>(blocks(grid.betas.size(), grid.columns_per_block));
  const double height =
      l.cell_height * static_cast<double>(blocks(grid.rates.size(), grid.rows_per_block));
  // Pixels shown over 1.5 pixels wide are enlarged, since not every reader
  // keeps them sharp as asked.
  const auto enlargement = [](double shown) {
    return shown > 1.5 ? static_cast<int>(std::ceil(shown)) : 1;
  };
  const int kx = enlargement(width / grid.pixels.width);
  const int ky = enlargement(height / grid.pixels.height);
  const std::optional<std::string> png =
      kx > 1 || ky > 1 ? xor_picture::png(xor_picture::enlarged(grid.pixels, kx, ky))
                       : xor_picture::png(grid.pixels);
  if (!png) {
    return {};
  }
  const xor_picture::Frame& a = l.area;
  s.defs("<clipPath id=\"obszar\"><rect x=\"" + xor_picture::number(a.left) + "\" y=\"" +
         xor_picture::number(a.top) + "\" width=\"" + xor_picture::number(a.width) +
         "\" height=\"" + xor_picture::number(a.height) + "\"/></clipPath>");
  s.image(a.left, a.top, width, height, *png, " clip-path=\"url(#obszar)\"");
  if (grid.rows_per_block > 1 || grid.columns_per_block > 1) {
    s.text(a.right(), 38,
           "piksel: " + std::to_string(grid.rows_per_block) + " x " +
               std::to_string(grid.columns_per_block) + " komorek, ich przewazajacy stan",
           Anchor::end, " fill=\"#555555\"");
  }
  axes_and_legend(s, grid.rates, grid.betas, grid.limit, grid.epochs, l);
  return s.finish();
}

}  // namespace xor_grid
