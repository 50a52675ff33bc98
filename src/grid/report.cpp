#include "grid/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "grid/map.h"
#include "picture/colour.h"
#include "picture/png.h"
#include "picture/svg.h"

namespace xor_grid {

namespace {

// A trained cell shows its epoch, the others a mark, in the order of State.
std::string mark(const Cell& cell) {
  constexpr std::array<const char*, 4> kMarks = {"", "L", "NaN", "Z"};
  return cell.state == State::trained ? std::to_string(cell.epochs)
                                      : kMarks.at(static_cast<std::size_t>(cell.state));
}

std::string padded_left(const std::string& s, std::size_t width) {
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

std::string padded_right(const std::string& s, std::size_t width) {
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

}  // namespace

std::string table(const Grid& grid) {
  const std::string corner = "wsp_ucz \\ beta";
  std::size_t first = corner.size();
  for (const GridValue& r : grid.rates) {
    first = std::max(first, r.text.size());
  }
  std::vector<std::size_t> widths;
  for (std::size_t b = 0; b < grid.betas.size(); ++b) {
    std::size_t w = grid.betas[b].text.size();
    for (std::size_t r = 0; r < grid.rates.size(); ++r) {
      w = std::max(w, mark(grid.at(r, b)).size());
    }
    widths.push_back(w);
  }
  std::string text = "Epoka, w ktorej siec zostala nauczona\n\n" + padded_right(corner, first);
  for (std::size_t b = 0; b < grid.betas.size(); ++b) {
    text += "  " + padded_left(grid.betas[b].text, widths[b]);
  }
  text += "\n";
  for (std::size_t r = 0; r < grid.rates.size(); ++r) {
    text += padded_right(grid.rates[r].text, first);
    for (std::size_t b = 0; b < grid.betas.size(); ++b) {
      text += "  " + padded_left(mark(grid.at(r, b)), widths[b]);
    }
    text += "\n";
  }
  text += "\nLegenda: liczba  epoka, w ktorej siec zostala nauczona\n";
  text += "         L       nie nauczona w limicie " + std::to_string(grid.limit) + " epok\n";
  text += "         NaN     wyjscia sieci przestaly byc liczbami\n";
  text += "         Z       zastoj: wagi przestaly sie zmieniac, siec nigdy sie nie nauczy\n";
  return text;
}

std::string csv_header() { return "wsp_ucz,beta,epoki,stan\n"; }

std::string csv_row(const GridValue& rate, const GridValue& beta, const Cell& cell) {
  return rate.text + "," + beta.text + "," + std::to_string(cell.epochs) + "," +
         state_name(cell.state) + "\n";
}

std::string csv(const Grid& grid) {
  std::string text = csv_header();
  for (std::size_t r = 0; r < grid.rates.size(); ++r) {
    for (std::size_t b = 0; b < grid.betas.size(); ++b) {
      text += csv_row(grid.rates[r], grid.betas[b], grid.at(r, b));
    }
  }
  return text;
}

void to_sheet(char* begin, const char* end) {
  for (char* c = begin; c != end; ++c) {
    if (*c == ',') {
      *c = ';';
    } else if (*c == '.') {
      *c = ',';
    }
  }
}

bool fits_a_terminal(const std::string& table) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < table.size(); ++lines) {
    const std::size_t eol = std::min(table.find('\n', at), table.size());
    if (eol - at > kTableWidth) {
      return false;
    }
    at = eol + 1;
  }
  return lines <= kTableRows + 10;
}

void Summary::add(const IndexedCell& c) {
  ++states_.at(static_cast<std::size_t>(c.cell.state));
  if (c.cell.state == State::trained) {
    if (fewest_.cell.epochs == 0 || c.cell.epochs < fewest_.cell.epochs) {
      fewest_ = c;
    }
    if (c.cell.epochs > most_.cell.epochs) {
      most_ = c;
    }
  }
}

std::string sheet(const Grid& grid) {
  std::string text = csv(grid);
  to_sheet(text.data(), text.data() + text.size());
  return text;
}

std::string Summary::pair(std::uint64_t index) const {
  return "wsp_ucz " + rates_[static_cast<std::size_t>(index / betas_.size())].text + ", beta " +
         betas_[static_cast<std::size_t>(index % betas_.size())].text;
}

std::string Summary::text() const {
  const std::uint64_t cells = static_cast<std::uint64_t>(rates_.size()) * betas_.size();
  std::string s = "Siatka " + std::to_string(rates_.size()) + " x " +
                  std::to_string(betas_.size()) + " = " + std::to_string(cells) +
                  " komorek, limit " + std::to_string(limit_) + " epok\n\n";
  for (std::size_t k = 0; k < states_.size(); ++k) {
    s += padded_right(std::string(state_name(static_cast<State>(k))) + ":", 10) +
         padded_left(std::to_string(states_[k]), 10) + " komorek\n";
  }
  if (states_[0] > 0) {
    s += "\nNajmniej epok: " + std::to_string(fewest_.cell.epochs) + " (" + pair(fewest_.index) +
         ")\nNajwiecej epok: " + std::to_string(most_.cell.epochs) + " (" + pair(most_.index) +
         ")\n";
  }
  s += "\nTabela calej siatki nie zmiescilaby sie na ekranie: kazda komorke podaje --csv, "
       "a mape --png PLIK.\n";
  return s;
}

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

MapPictures::MapPictures(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                         std::int64_t limit, bool png, bool svg, int scale)
    : rates_(rates),
      betas_(betas),
      limit_(limit),
      scale_(scale),
      cells_(svg && draws_cells(rates.size(), betas.size())) {
  if (png) {
    png_map_.emplace(rates.size(), betas.size());
  }
  const bool shared = png && rates.size() <= kRasterSide && betas.size() <= kRasterSide;
  if (svg && !cells_ && !shared) {
    svg_map_.emplace(rates.size(), betas.size(), kRasterSide);
  }
}

void MapPictures::set(const IndexedCell& c) {
  if (png_map_) {
    png_map_->set(c);
  }
  if (svg_map_) {
    svg_map_->set(c);
  }
}

std::string MapPictures::svg() {
  if (svg_map_) {
    const EpochRange epochs = svg_map_->epochs();
    const xor_picture::Raster pixels = svg_map_->raster(1);
    return xor_grid::svg({rates_, betas_, limit_, pixels, epochs, svg_map_->rows_per_block(),
                          svg_map_->columns_per_block()});
  }
  const EpochRange epochs = png_map_->epochs();
  png_ = png_map_->raster(scale_);
  return xor_grid::svg({rates_, betas_, limit_, *png_, epochs, 1, 1});
}

xor_picture::Raster MapPictures::png() {
  if (png_) {
    xor_picture::Raster pixels = std::move(*png_);
    png_.reset();
    return pixels;
  }
  return png_map_->raster(scale_);
}

}  // namespace xor_grid
