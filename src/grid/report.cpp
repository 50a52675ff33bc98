#include "grid/report.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "picture/colour.h"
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

// t from 0 (fewest epochs) to 1 (most).
xor_picture::Rgb scale_colour(double t) { return xor_picture::sequential(t); }

const char* const kLimitColour = "#9e9e9e";
const char* const kNanColour = "#d62728";
const char* const kStalledColour = "#ffffff";

// Every how many values an axis is labelled, so that labels `room` apart do
// not overlap.
std::size_t label_step(double cell, double room) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(room / cell)));
}

}  // namespace

std::string svg(const Grid& grid) {
  const std::size_t rows = grid.rates.size();
  const std::size_t cols = grid.betas.size();
  const double cell = std::clamp(600.0 / static_cast<double>(std::max(rows, cols)), 2.0, 48.0);
  const double left = 110;
  const double top = 50;
  const double width = cell * static_cast<double>(cols);
  const double height = cell * static_cast<double>(rows);
  const double legend_x = left + width + 40;
  const double total_width = legend_x + 260;
  const double total_height = std::max(top + height + 70, top + 330);

  std::int64_t fewest = 0;
  std::int64_t most = 0;
  for (const Cell& c : grid.cells) {
    if (c.state == State::trained) {
      fewest = fewest == 0 ? c.epochs : std::min(fewest, c.epochs);
      most = std::max(most, c.epochs);
    }
  }
  const double low = static_cast<double>(std::max<std::int64_t>(fewest, 1));
  const double high = static_cast<double>(std::max<std::int64_t>(most, 1));
  // Where a number of epochs lies on the scale, from 0 to 1.
  const xor_picture::LogScale position(low, high > low ? high : low * 10, 0, 1);
  auto colour_of = [&](std::int64_t epochs) {
    return high > low ? scale_colour(position(static_cast<double>(epochs))) : scale_colour(0.5);
  };
  const bool marked = cell >= 14;

  xor_picture::Svg s(total_width, total_height);
  s.defs(
      "<pattern id=\"kreski\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
      "<rect width=\"6\" height=\"6\" fill=\"" +
      std::string(kLimitColour) +
      "\"/><path d=\"M0 6L6 0\" stroke=\"#616161\" stroke-width=\"1.5\"/></pattern>");
  s.text(left, 22, "Epoki do nauczenia sieci XOR", Anchor::start,
         " font-size=\"15\" font-weight=\"bold\"");

  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t b = 0; b < cols; ++b) {
      const Cell& c = grid.at(r, b);
      const double x = left + cell * static_cast<double>(b);
      const double y = top + cell * static_cast<double>(r);
      std::string fill;
      std::string letter;
      switch (c.state) {
        case State::trained:
          fill = xor_picture::hex(colour_of(c.epochs));
          break;
        case State::limit:
          fill = "url(#kreski)";
          letter = "L";
          break;
        case State::nan:
          fill = kNanColour;
          letter = "N";
          break;
        case State::stalled:
          fill = kStalledColour;
          letter = "Z";
          break;
      }
      // The exact figures show when the pointer rests on a cell.
      s.rect_titled(x, y, cell, cell, fill,
                    "wsp_ucz " + grid.rates[r].text + ", beta " + grid.betas[b].text + ": " +
                        state_name(c.state) + ", " + std::to_string(c.epochs) + " epok");
      if (marked && !letter.empty()) {
        s.text(x + cell / 2, y + cell / 2 + 4, letter, Anchor::middle);
      }
    }
  }
  s.rect(left, top, width, height, "none", " stroke=\"#000000\" stroke-width=\"1\"");

  const std::size_t row_step = label_step(cell, 14);
  for (std::size_t r = 0; r < rows; r += row_step) {
    s.text(left - 6, top + cell * (static_cast<double>(r) + 0.5) + 4, grid.rates[r].text,
           Anchor::end);
  }
  const std::size_t col_step = label_step(cell, 16);
  for (std::size_t b = 0; b < cols; b += col_step) {
    s.text(left + cell * (static_cast<double>(b) + 0.5), top + height + 12, grid.betas[b].text,
           Anchor::end, "", -45);
  }
  s.text(left + width / 2, top + height + 60, "beta", Anchor::middle);
  s.text(24, top + height / 2, "wspolczynnik uczenia", Anchor::middle, "", -90);

  // The scale: a bar from most epochs at the top to fewest at the bottom,
  // named at round numbers of epochs.
  const xor_picture::Frame bar{legend_x, top, 18, 200};
  std::vector<xor_picture::Tick> ticks;
  if (most == 0) {
    ticks.push_back({0.5, "brak nauczonych"});
  } else if (high > low) {
    for (const xor_picture::Tick& t : xor_picture::log_ticks(low, high, 6)) {
      if (!t.label.empty()) {
        ticks.push_back({position(t.value), t.label});
      }
    }
  }
  if (most != 0 && ticks.size() < 2) {
    // Too short a range for round numbers: its ends.
    ticks = {{0, std::to_string(fewest)}, {high > low ? 1.0 : 0.5, std::to_string(most)}};
  }
  xor_picture::colour_bar(s, bar, scale_colour, ticks, "epoki (skala logarytmiczna)");
  const std::vector<xor_picture::LegendEntry> states = {
      {"url(#kreski)", "L: nie nauczona w " + std::to_string(grid.limit) + " epok",
       xor_picture::Swatch::box},
      {kNanColour, "N: wyjscia nie sa liczbami", xor_picture::Swatch::box},
      {kStalledColour, "Z: zastoj, wagi stoja", xor_picture::Swatch::box},
  };
  xor_picture::legend(s, legend_x - 5, bar.bottom() + 20, states);
  return s.finish();
}

}  // namespace xor_grid
