#include "reports/heatmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "picture/colour.h"
#include "picture/png.h"
#include "picture/svg.h"
#include "reports/axis_origin.h"
#include "reports/map.h"
#include "reports/text_report.h"
#include "text/wording.h"

namespace xor_grid {

namespace {

using xor_picture::Anchor;
using xor_picture::text_width;

constexpr double kFont = 11;  // the page's font size
// sin 45 degrees: how far a label turned by 45 degrees reaches down and across.
constexpr double kSlant = 0.7071;

// How long an axis of `n` cells is drawn: cells of up to 48 pixels, but
// never shorter than 240 pixels, so that a single row or column is no strip,
// nor longer than 720. The area's sides are thus at most 3 to 1.
double axis_length(std::size_t n) {
  return std::clamp(48.0 * static_cast<double>(n), 240.0, 720.0);
}

double widest(const std::vector<AxisLabel>& labels) {
  double w = 0;
  for (const AxisLabel& l : labels) {
    w = std::max(w, text_width(l.text, kFont));
  }
  return w;
}

// Where everything of a heatmap goes, from the lengths of its labels.
struct Layout {
  double cell_width, cell_height;
  std::vector<AxisLabel> rows, columns;
  std::string row_title = "współczynnik uczenia", column_title = "beta";
  xor_picture::Frame area;
  double legend_x;
  double width, height;  // of the page
};

const char* const kBarTitle = "epoki (skala logarytmiczna)";
const char* const kNoneTrained = "żadna komórka się nie nauczyła";

}  // namespace

std::vector<xor_picture::LegendEntry> state_entries(std::int64_t limit,
                                                    const StatesPresent& states) {
  std::vector<xor_picture::LegendEntry> entries;
  const auto add = [&](State s, xor_picture::Rgb colour, std::string text) {
    if (states.at(static_cast<std::size_t>(s))) {
      entries.push_back({xor_picture::hex(colour), std::move(text), xor_picture::Swatch::box});
    }
  };
  add(State::limit, kLimitColour,
      "L: " + xor_text::not_trained_within(limit, xor_picture::whole_number(limit),
                                           xor_text::Letters::polish));
  add(State::nan, kNanColour, "NaN: wyjścia przestały być liczbami");
  add(State::stalled, kStalledColour, "Z: zastój, wagi przestały się zmieniać");
  return entries;
}

std::vector<xor_picture::Tick> bar_ticks(const EpochRange& range) {
  if (range.fewest == range.most) {
    return {{0.5, xor_picture::whole_number(range.most)}};
  }
  // The ends say how far the scale goes; round numbers between them, each
  // clear of an end's label (a line of the page's font on the bar of 200
  // pixels), say where on it the rest lie.
  constexpr double kClear = 14.0 / 200;
  std::vector<xor_picture::Tick> ticks = {{0, xor_picture::whole_number(range.fewest)}};
  const double low = static_cast<double>(range.fewest);
  const double high = static_cast<double>(range.most);
  for (const xor_picture::Tick& t : xor_picture::log_ticks(low, high, 6)) {
    const double at = scale_position(t.value, range);
    if (!t.label.empty() && at >= kClear && at <= 1 - kClear) {
      ticks.push_back({at, t.label});
    }
  }
  ticks.push_back({1, xor_picture::whole_number(range.most)});
  return ticks;
}

namespace {

const char* const kDiffering = "w ramce: arytmetyki dają różne wyniki";

// The legend's entries below the colour bar: the states, and the mark of
// cells whose arithmetics disagree when the map has any.
std::vector<xor_picture::LegendEntry> entries(std::int64_t limit, const StatesPresent& states,
                                              bool differing) {
  std::vector<xor_picture::LegendEntry> all = state_entries(limit, states);
  if (differing) {
    all.push_back(
        {xor_picture::hex(xor_picture::sequential(0)), kDiffering, xor_picture::Swatch::box});
  }
  return all;
}

Layout layout(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
              const std::vector<xor_picture::LegendEntry>& states,
              const std::vector<xor_picture::Tick>& ticks) {
  Layout l{};
  const double width = axis_length(betas.size());
  const double height = axis_length(rates.size());
  l.cell_width = width / static_cast<double>(betas.size());
  l.cell_height = height / static_cast<double>(rates.size());
  l.rows = axis_labels(rates, height, 18);
  l.columns = axis_labels(betas, width, 20);
  // Deep in, in steps from an origin the axis' title names.
  use_origin(rates, height, 18, l.rows, l.row_title);
  use_origin(betas, width, 20, l.columns, l.column_title);
  const double row_labels = widest(l.rows);
  const double column_labels = widest(l.columns);
  // From the page's edge: the upright axis title, a gap, the row labels and
  // their gap to the area; the first column label slants down to the left
  // and must not leave the page either.
  const double first_column = l.columns.empty() ? 0.5 : l.columns.front().at;
  const double left =
      std::max(12 + kFont + 10 + row_labels + 6,
               12 + (column_labels + kFont) * kSlant - l.cell_width * first_column + 3);
  l.area = {left, 50, width, height};
  // Below the area: the slanted labels, then the axis title.
  const double labels_depth = 8 + (column_labels + kFont) * kSlant;
  l.legend_x = l.area.right() + 30;
  double legend_width = std::max(text_width(kBarTitle, kFont), text_width(kNoneTrained, kFont));
  for (const xor_picture::LegendEntry& e : states) {
    legend_width = std::max(legend_width, 30 + text_width(e.text, kFont));
  }
  for (const xor_picture::Tick& t : ticks) {
    legend_width = std::max(legend_width, 25 + text_width(t.label, kFont));
  }
  l.width = l.legend_x + legend_width + 12;
  l.height = std::max(l.area.bottom() + labels_depth + 16 + 12, l.area.top + 300);
  return l;
}

// The page of a heatmap with its title; its layout in `l`.
xor_picture::Svg page(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                      std::int64_t limit, const EpochRange& range, const StatesPresent& states,
                      bool differing, Layout& l) {
  l = layout(rates, betas, entries(limit, states, differing), bar_ticks(range));
  xor_picture::Svg s(l.width, l.height);
  s.text(l.area.left, 22, "Epoki do nauczenia sieci XOR", Anchor::start,
         " font-size=\"15\" font-weight=\"bold\"");
  return s;
}

void axes(xor_picture::Svg& s, const Layout& l) {
  const xor_picture::Frame& a = l.area;
  s.rect(a.left, a.top, a.width, a.height, "none", " stroke=\"#000000\" stroke-width=\"1\"");
  for (const AxisLabel& r : l.rows) {
    const double y = a.top + l.cell_height * r.at;
    if (r.tick) {
      s.line({a.left - 4, y}, {a.left, y}, "#000000");
    }
    s.text(a.left - 6, y + 4, r.text, Anchor::end);
  }
  double labels_depth = 0;
  for (const AxisLabel& c : l.columns) {
    const double x = a.left + l.cell_width * c.at;
    if (c.tick) {
      s.line({x, a.bottom()}, {x, a.bottom() + 4}, "#000000");
    }
    labels_depth = std::max(labels_depth, (text_width(c.text, kFont) + kFont) * kSlant);
    s.text(x + 3, a.bottom() + 8, c.text, Anchor::end, "", -45);
  }
  s.text(a.left + a.width / 2, a.bottom() + 8 + labels_depth + 16, l.column_title, Anchor::middle);
  s.text(12 + kFont, a.top + a.height / 2, l.row_title, Anchor::middle, "", -90);
}

// The mark of a cell whose arithmetics disagree, inside its edges: a black
// outline with a white one within, so that it shows on dark colours and on
// light ones alike.
void differing_mark(xor_picture::Svg& s, double x, double y, double w, double h) {
  const double t = std::min(1.5, std::min(w, h) / 6);  // each outline's width
  const std::string width = " stroke-width=\"" + xor_picture::number(t) + "\"";
  s.rect(x + t / 2, y + t / 2, w - t, h - t, "none", " stroke=\"#000000\"" + width);
  s.rect(x + t * 1.5, y + t * 1.5, w - 3 * t, h - 3 * t, "none", " stroke=\"#ffffff\"" + width);
}

// The scale: a bar from most epochs at the top to fewest at the bottom,
// named at round numbers of epochs; under it the other states the grid has.
void legend(xor_picture::Svg& s, std::int64_t limit, const EpochRange& range,
            const StatesPresent& states, bool differing, const Layout& l) {
  const xor_picture::Frame bar{l.legend_x, l.area.top, 18, 200};
  double y = l.area.top;
  if (range.most == 0) {
    s.text(l.legend_x, l.area.top, kNoneTrained);
  } else {
    const bool one_value = range.fewest == range.most;
    xor_picture::colour_bar(
        s, bar, [one_value](double t) { return xor_picture::sequential(one_value ? 0.5 : t); },
        bar_ticks(range), kBarTitle);
    y = bar.bottom();
  }
  const double end =
      xor_picture::legend(s, l.legend_x - 5, y + 20, entries(limit, states, differing));
  if (differing) {
    // The last entry's swatch, 14 pixels square, marked as the cells are.
    differing_mark(s, l.legend_x, end - 17, 14, 14);
  }
}

// How a cell's tooltip names its end, in the picture's words.
std::string ending(const Cell& c) {
  const std::string epochs = xor_picture::whole_number(c.epochs);
  if (c.state == State::limit) {
    return xor_text::not_trained_within(c.epochs, epochs, xor_text::Letters::polish);
  }
  constexpr std::array<const char*, 4> kEnds = {"nauczona", "", "wyjścia przestały być liczbami",
                                                "zastój"};
  return std::string(kEnds.at(static_cast<std::size_t>(c.state))) + ", " + epochs + " epok";
}

}  // namespace

std::string answers_note(const Plan& plan, const PairCells& pair) {
  std::string note;
  for (std::size_t a = 0; a < pair.count; ++a) {
    note += (a == 0 ? "" : "; ") + std::string(plan.arithmetics()[a].column) + " " +
            ending(pair.answer(a));
  }
  return note;
}

bool draws_cells(std::uint64_t rows, std::uint64_t columns) {
  // Cells under 2 pixels would leave seams between them, and each takes
  // some 150 bytes.
  return rows * columns <= kMaxVectorCells && rows <= 360 && columns <= 360;
}

namespace {

// What a cell is labelled with, so that a printed map can be read without
// its tooltips: the epoch of a trained cell, the table's mark of the rest.
std::string label_of(const Cell& c) {
  return c.state == State::trained ? xor_picture::whole_number(c.epochs) : mark(c);
}

// The one size of every cell's label: the page's own where the widest label
// fits a cell, else a smaller one, down to 8; none when even that does not
// fit, and then no cell is labelled, since a cell left blank among labelled
// ones would look like a missing one.
std::optional<double> label_font_size(const Grid& grid, const Layout& l) {
  std::string widest;
  for (const Cell& c : grid.cells) {
    std::string label = label_of(c);
    if (text_width(label, kFont) > text_width(widest, kFont)) {
      widest = std::move(label);
    }
  }
  constexpr int kSmallest = 8;
  for (auto size = static_cast<int>(kFont); size >= kSmallest; --size) {
    const auto points = static_cast<double>(size);
    if (text_width(widest, points) + 4 <= l.cell_width && points + 3 <= l.cell_height) {
      return points;
    }
  }
  return std::nullopt;
}

// Frames every cell whose arithmetics disagree.
void mark_differing(xor_picture::Svg& s, const Grid& grid, const Layout& l) {
  for (std::size_t r = 0; r < grid.rates().size(); ++r) {
    for (std::size_t b = 0; b < grid.betas().size(); ++b) {
      if (grid.differs_at(r, b)) {
        differing_mark(s, l.area.left + l.cell_width * static_cast<double>(b),
                       l.area.top + l.cell_height * static_cast<double>(r), l.cell_width,
                       l.cell_height);
      }
    }
  }
}

}  // namespace

std::string svg(const Grid& grid) {
  EpochRange range;
  StatesPresent states{};
  for (const Cell& c : grid.cells) {
    range.add(c);
    states.at(static_cast<std::size_t>(c.state)) = true;
  }
  const bool differing =
      grid.notes != nullptr && std::any_of(grid.notes->begin(), grid.notes->end(),
                                           [](const std::string& note) { return !note.empty(); });
  Layout l{};
  xor_picture::Svg s = page(grid.rates(), grid.betas(), grid.limit(), range, states, differing, l);
  const std::optional<double> label_font = label_font_size(grid, l);
  // Cells edge to edge, without the seams smoothing would draw between them.
  s.group(" shape-rendering=\"crispEdges\"");
  const std::size_t columns = grid.betas().size();
  for (std::size_t r = 0; r < grid.rates().size(); ++r) {
    for (std::size_t b = 0; b < columns; ++b) {
      const Cell& c = grid.at(r, b);
      const double x = l.area.left + l.cell_width * static_cast<double>(b);
      const double y = l.area.top + l.cell_height * static_cast<double>(r);
      // The exact figures show when the pointer rests on a cell.
      // Each reaches half a pixel into the next, so no seam shows between them.
      const double w = l.cell_width + (b + 1 < columns ? 0.5 : 0);
      const double h = l.cell_height + (r + 1 < grid.rates().size() ? 0.5 : 0);
      s.rect_titled(x, y, w, h, xor_picture::hex(cell_colour(c, range)),
                    grid.plan.pair_text(grid.plan.pair_at(r, b)) + ": " +
                        (grid.differs_at(r, b) ? grid.note_at(r, b) : ending(c)));
      if (label_font) {
        const std::string look = " font-size=\"" + xor_picture::number(*label_font) + "\"";
        s.text(x + l.cell_width / 2, y + l.cell_height / 2 + *label_font / 3, label_of(c),
               Anchor::middle,
               c.state == State::trained
                   ? look + " fill=\"" + xor_picture::ink_on(cell_colour(c, range)) + "\""
                   : look);
      }
    }
  }
  s.end_group();
  mark_differing(s, grid, l);
  if (grid.several()) {
    s.text(l.area.left, 40,
           std::string("kolory i znaki: epoki według pierwszej arytmetyki (") +
               grid.plan.arithmetics()[0].column + ")",
           Anchor::start, " fill=\"#555555\"");
  }
  axes(s, l);
  legend(s, grid.limit(), range, states, differing, l);
  return s.finish();
}

std::string svg(const RasterGrid& grid) {
  Layout l{};
  const std::vector<GridValue>& rates = grid.plan.rates();
  const std::vector<GridValue>& betas = grid.plan.betas();
  xor_picture::Svg s = page(rates, betas, grid.plan.limit(), grid.epochs, grid.states, false, l);
  // The last block on an axis may hold fewer cells than the others; the
  // picture reaches past the area by the cells it lacks and is cut there.
  const auto blocks = [](std::size_t n, std::uint64_t per) { return (n + per - 1) / per * per; };
  const double width =
      l.cell_width * static_cast<double>(blocks(betas.size(), grid.columns_per_block));
  const double height =
      l.cell_height * static_cast<double>(blocks(rates.size(), grid.rows_per_block));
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
           "piksel: " + xor_picture::whole_number(static_cast<std::int64_t>(grid.rows_per_block)) +
               " × " +
               xor_picture::whole_number(static_cast<std::int64_t>(grid.columns_per_block)) +
               " komórek, ich przeważający stan",
           Anchor::end, " fill=\"#555555\"");
  }
  axes(s, l);
  legend(s, grid.plan.limit(), grid.epochs, grid.states, false, l);
  return s.finish();
}

}  // namespace xor_grid
