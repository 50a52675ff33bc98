#include "reports/text_report.h"

#include <algorithm>
#include <array>

#include "text/wording.h"

namespace xor_grid {

std::string mark(const Cell& cell) {
  constexpr std::array<const char*, 4> kMarks = {"", "L", "NaN", "Z"};
  return cell.state == State::trained ? std::to_string(cell.epochs)
                                      : kMarks.at(static_cast<std::size_t>(cell.state));
}

namespace {

// An output to three decimals: "0.010".
constexpr std::size_t kResultWidth = 5;

std::string padded_left(const std::string& s, std::size_t width) {
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

std::string padded_right(const std::string& s, std::size_t width) {
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

std::string cell_mark(const Grid& grid, std::size_t rate, std::size_t beta) {
  return grid.differs_at(rate, beta) ? "*" : mark(grid.at(rate, beta));
}

}  // namespace

std::string table(const Grid& grid, int width) {
  const std::string corner = "wsp_ucz \\ beta";
  std::size_t first = corner.size();
  for (const GridValue& r : grid.rates()) {
    first = std::max(first, r.text.size());
  }
  std::vector<std::size_t> widths;
  for (std::size_t b = 0; b < grid.betas().size(); ++b) {
    std::size_t w = grid.betas()[b].text.size();
    for (std::size_t r = 0; r < grid.rates().size(); ++r) {
      w = std::max(w, cell_mark(grid, r, b).size());
    }
    widths.push_back(w);
  }
  std::string text = "Epoka, w ktorej siec zostala nauczona\n";
  // Blocks of as many columns as fit the width, each with the rates again.
  for (std::size_t from = 0; from < grid.betas().size();) {
    std::size_t to = from + 1;
    std::size_t used = first + 2 + widths[from];
    while (to < grid.betas().size() &&
           (width <= 0 || used + 2 + widths[to] < static_cast<std::size_t>(width))) {
      used += 2 + widths[to];
      ++to;
    }
    text += "\n" + padded_right(corner, first);
    for (std::size_t b = from; b < to; ++b) {
      text += "  " + padded_left(grid.betas()[b].text, widths[b]);
    }
    text += "\n";
    for (std::size_t r = 0; r < grid.rates().size(); ++r) {
      text += padded_right(grid.rates()[r].text, first);
      for (std::size_t b = from; b < to; ++b) {
        text += "  " + padded_left(cell_mark(grid, r, b), widths[b]);
      }
      text += "\n";
    }
    from = to;
  }
  return text + "\n" + legend(grid.limit(), grid.several());
}

std::string legend(std::int64_t limit, bool differing) {
  std::string text = "Legenda: liczba  epoka, w ktorej siec zostala nauczona\n";
  text += "         L       " +
          xor_text::not_trained_within(limit, std::to_string(limit), xor_text::Letters::plain) +
          "\n";
  text += "         NaN     wyjscia sieci przestaly byc liczbami\n";
  text += "         Z       zastoj: wagi przestaly sie zmieniac, siec nigdy sie nie nauczy\n";
  if (differing) {
    text += "         *       arytmetyki daja rozne wyniki\n";
  }
  return text;
}

std::array<std::string, xor_net::kPatterns> results(const Cell& cell) {
  std::array<std::string, xor_net::kPatterns> texts;
  if (cell.state == State::trained) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const unsigned t = cell.results[i];
      const std::string decimals = std::to_string(1000 + t % 1000);
      texts[i] = std::to_string(t / 1000) + "." + decimals.substr(1);
    }
  }
  return texts;
}

namespace {

// ",Y0,Y1,Y2,Y3" with `suffix` after each name, or the cell's results.
std::string results_header(const std::string& suffix) {
  std::string text;
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    text += ",Y" + std::to_string(i) + suffix;
  }
  return text;
}

std::string results_fields(const Cell& cell) {
  std::string text;
  for (const std::string& r : results(cell)) {
    text += "," + r;
  }
  return text;
}

}  // namespace

std::string csv_header(bool with_results) {
  return std::string("wsp_ucz,beta,epoki,stan") + (with_results ? results_header("") : "") + "\n";
}

std::string csv_row(const GridValue& rate, const GridValue& beta, const Cell& cell,
                    bool with_results) {
  return rate.text + "," + beta.text + "," + std::to_string(cell.epochs) + "," +
         state_name(cell.state) + (with_results ? results_fields(cell) : "") + "\n";
}

bool agree(const PairCells& pair, bool with_results) {
  const Cell& first = pair.answer(0);
  for (std::size_t k = 1; k < pair.count; ++k) {
    const Cell& c = pair.answer(k);
    if (!(c.state == first.state && c.epochs == first.epochs &&
          (!with_results || results(c) == results(first)))) {
      return false;
    }
  }
  return true;
}

std::string csv_header(const std::vector<xor_run::LabArithmetic>& arithmetics, bool with_results) {
  std::string text = "wsp_ucz,beta";
  for (const xor_run::LabArithmetic& a : arithmetics) {
    text += ",epoki_";
    text += a.column;
    text += ",stan_";
    text += a.column;
    text += with_results ? results_header(std::string("_") + a.column) : "";
  }
  return text + ",zgodne\n";
}

std::string csv_row(const PairCells& pair, bool with_results) {
  std::string text = pair.rate->text + "," + pair.beta->text;
  for (std::size_t k = 0; k < pair.count; ++k) {
    const Cell& c = pair.answer(k);
    text += "," + std::to_string(c.epochs) + "," + state_name(c.state);
    text += with_results ? results_fields(c) : "";
  }
  return text + (agree(pair, with_results) ? ",tak\n" : ",nie\n");
}

namespace {

// A table's column for each of the plan's arithmetics, or one for this
// machine's own.
std::vector<std::string> columns_of(const Plan& plan) {
  std::vector<std::string> columns;
  for (const xor_run::LabArithmetic& a : plan.arithmetics()) {
    columns.emplace_back(a.column);
  }
  return columns.empty() ? std::vector<std::string>{"epoka"} : columns;
}

}  // namespace

ListTable::ListTable(const Plan& plan, bool with_results)
    : limit_(plan.limit()),
      columns_(columns_of(plan)),
      with_results_(with_results),
      rate_width_(std::string("wsp_ucz").size()),
      beta_width_(std::string("beta").size()),
      epoch_width_(std::max<std::size_t>(std::to_string(plan.limit()).size(), 3)),
      per_block_(columns_.size()) {
  for (const GridValue& v : plan.rates()) {
    rate_width_ = std::max(rate_width_, v.text.size());
  }
  for (const GridValue& v : plan.betas()) {
    beta_width_ = std::max(beta_width_, v.text.size());
  }
  for (const std::string& c : columns_) {
    epoch_width_ = std::max(epoch_width_, c.size());
  }
}

void ListTable::fit(int width) {
  const std::size_t pair = rate_width_ + 2 + beta_width_;
  const std::size_t column =
      2 + epoch_width_ + (with_results_ ? xor_net::kPatterns * (2 + kResultWidth) : 0);
  const std::size_t differs = std::string("  *").size();
  per_block_ = columns_.size();
  // As the grid's table: a line that fills the last column wraps on some
  // terminals.
  while (width > 0 && per_block_ > 1 &&
         pair + per_block_ * column + differs >= static_cast<std::size_t>(width)) {
    --per_block_;
  }
}

std::string ListTable::header(std::size_t block) const {
  std::string text = (block == 0 ? "Epoka, w ktorej siec zostala nauczona\n\n" : "") +
                     padded_right("wsp_ucz", rate_width_) + "  " +
                     padded_right("beta", beta_width_);
  const std::size_t end = std::min(columns_.size(), (block + 1) * per_block_);
  for (std::size_t k = block * per_block_; k < end; ++k) {
    text += "  " + padded_left(columns_[k], epoch_width_);
    for (int i = 0; with_results_ && i < xor_net::kPatterns; ++i) {
      text += "  " + padded_left("Y" + std::to_string(i), kResultWidth);
    }
  }
  return text + "\n";
}

std::string ListTable::line(const PairCells& pair, std::size_t block) const {
  std::string text = padded_right(pair.rate->text, rate_width_) + "  " +
                     padded_right(pair.beta->text, beta_width_);
  const std::size_t end = std::min(pair.count, (block + 1) * per_block_);
  for (std::size_t k = block * per_block_; k < end; ++k) {
    const Cell& c = pair.answer(k);
    text += "  " + padded_left(mark(c), epoch_width_);
    if (with_results_) {
      // A cell that did not train has no results: its mark says why.
      for (const std::string& r : results(c)) {
        text += "  " + padded_left(r.empty() ? "-" : r, kResultWidth);
      }
    }
  }
  // Each block marks the pairs whose answers differ in any of them.
  return text + (agree(pair, with_results_) ? "\n" : "  *\n");
}

std::string ListTable::legend() const {
  return "\n" + xor_grid::legend(limit_, columns_.size() > 1);
}

std::string differing_list(const Plan& plan, const std::vector<std::uint64_t>& pairs,
                           const std::vector<std::vector<Cell>>& answers) {
  if (pairs.empty()) {
    return "\nWszystkie arytmetyki daja te same wyniki.\n";
  }
  const std::vector<xor_run::LabArithmetic>& arithmetics = plan.arithmetics();
  std::string text = "\nRozne wyniki arytmetyk (" + std::to_string(pairs.size()) + "):\n";
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    text += "  " + plan.pair_text(pairs[k]) + ":";
    for (std::size_t a = 0; a < arithmetics.size(); ++a) {
      text +=
          (a == 0 ? " " : ", ") + std::string(arithmetics[a].column) + " " + mark(answers[k][a]);
    }
    text += "\n";
  }
  return text;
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

void Summary::add(const PairCells& pair) {
  const PairCell c{pair.pair, pair.answer(0)};
  differing_ += !plan_.arithmetics().empty() && !pair.agree() ? 1 : 0;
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

std::string Summary::text() const {
  const std::size_t rates = plan_.rates().size();
  const std::size_t betas = plan_.betas().size();
  std::string s = "Siatka " + std::to_string(rates) + " x " + std::to_string(betas) + " = " +
                  std::to_string(plan_.pair_count()) + " komorek, limit " +
                  std::to_string(plan_.limit()) + " epok\n\n";
  for (std::size_t k = 0; k < states_.size(); ++k) {
    s += padded_right(std::string(state_name(static_cast<State>(k))) + ":", 10) +
         padded_left(std::to_string(states_[k]), 10) + " komorek\n";
  }
  if (states_[0] > 0) {
    s += "\nNajmniej epok: " + std::to_string(fewest_.cell.epochs) + " (" +
         plan_.pair_text(fewest_.pair) + ")\nNajwiecej epok: " + std::to_string(most_.cell.epochs) +
         " (" + plan_.pair_text(most_.pair) + ")\n";
  }
  if (!plan_.arithmetics().empty()) {
    s += "\nStany i epoki wedlug arytmetyki " + std::string(plan_.arithmetics()[0].column) +
         "; pary, dla ktorych arytmetyki daja rozne wyniki: " + std::to_string(differing_) + "\n";
  }
  s += "\nTabela calej siatki nie zmiescilaby sie na ekranie: kazda komorke podaje --csv, "
       "a mape --png PLIK.\n";
  return s;
}

}  // namespace xor_grid
