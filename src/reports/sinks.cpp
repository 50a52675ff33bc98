#include "reports/sinks.h"

#include <algorithm>
#include <utility>

#include "console/reasons.h"
#include "picture/png.h"
#include "reports/heatmap.h"
#include "text/quote.h"
#include "text/sheet.h"

namespace xor_grid {

namespace {

// How often rows are handed on and the bar is redrawn.
constexpr auto kEvery = std::chrono::milliseconds(100);

}  // namespace

SweepCalls calls_to(const std::vector<Sink*>& sinks, const std::function<bool()>& stop) {
  SweepCalls calls;
  calls.in_order = [sinks](const IndexedCell& cell) {
    for (Sink* s : sinks) {
      s->add(cell);
    }
  };
  calls.finished = [sinks](const std::vector<IndexedCell>& cells) {
    for (Sink* s : sinks) {
      s->finished(cells);
    }
  };
  calls.keep_going = [sinks, stop](std::uint64_t added) {
    bool go_on = true;
    for (Sink* s : sinks) {
      go_on = s->tick(added) && go_on;
    }
    return go_on && !(stop && stop());
  };
  return calls;
}

std::vector<double> values_of(const std::vector<GridValue>& values) {
  std::vector<double> v(values.size());
  std::transform(values.begin(), values.end(), v.begin(),
                 [](const GridValue& g) { return g.value; });
  return v;
}

Rows::Rows(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
           RowFormat format, xor_console::Output& out)
    : Rows(PairValues{rates, betas}, format, out, 0, {}) {}

Rows::Rows(const PairValues& pairs, RowFormat format, xor_console::Output& out, std::int64_t limit,
           const std::vector<std::string>& arithmetics, bool with_results, int width)
    : pairs_(pairs),
      format_(format),
      out_(out),
      arithmetics_(arithmetics),
      with_results_(with_results),
      answers_(arithmetics.size()) {
  if (format_ == RowFormat::table) {
    list_.emplace(pairs.rates, pairs.betas, limit, arithmetics, with_results);
    list_->fit(width);
    out_.text(list_->header());
    for (std::size_t b = 1; b < list_->blocks(); ++b) {
      later_blocks_.push_back("\n" + list_->header(b));
    }
  } else {
    row(arithmetics_.empty() ? csv_header(with_results) : csv_header(arithmetics_, with_results));
  }
}

void Rows::add(const IndexedCell& cell) {
  if (!answers_.add(cell)) {
    return;
  }
  const GridValue& rate = pairs_.rate(answers_.pair());
  const GridValue& beta = pairs_.beta(answers_.pair());
  ++written_;
  if (list_) {
    out_.text(list_->line(rate, beta, answers_.all()));
    for (std::size_t b = 1; b < list_->blocks(); ++b) {
      later_blocks_[b - 1] += list_->line(rate, beta, answers_.all(), b);
    }
  } else {
    row(arithmetics_.empty() ? csv_row(rate, beta, cell.cell, with_results_)
                             : csv_row(rate, beta, answers_.all(), with_results_));
  }
}

void Rows::end() {
  if (list_) {
    for (const std::string& block : later_blocks_) {
      out_.text(block);
    }
    out_.text(list_->legend());
  }
}

// Rows for a spreadsheet are the CSV rows with its separators turned.
void Rows::row(const std::string& text) {
  if (format_ == RowFormat::sheet) {
    std::string turned = text;
    xor_text::to_sheet(turned.data(), turned.data() + turned.size());
    out_.text(turned);
  } else {
    out_.text(text);
  }
}

bool Rows::tick(std::uint64_t /*added*/) {
  const auto now = std::chrono::steady_clock::now();
  if (now - flushed_ >= kEvery) {
    (void)out_.flush();
    flushed_ = now;
  }
  return !out_.failed();
}

Overview::Overview(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                   std::int64_t limit, int width, const std::vector<std::string>& arithmetics)
    : rates_(rates),
      betas_(betas),
      limit_(limit),
      width_(width),
      arithmetics_(arithmetics),
      table_wanted_(rates.size() <= kTableRows && betas.size() <= 100),
      answers_(arithmetics.size()),
      summary_(rates, betas, limit, arithmetics) {}

void Overview::add(const IndexedCell& cell) {
  if (!answers_.add(cell)) {
    return;
  }
  const bool differs = !arithmetics_.empty() && !agree(answers_.all());
  if (table_wanted_) {
    cells_.push_back(answers_.all()[0]);
    if (!arithmetics_.empty()) {
      differs_.push_back(differs);
    }
    if (differs) {
      const std::uint64_t pair = answers_.pair();
      differing_pairs_.push_back(
          "wsp_ucz " + rates_[static_cast<std::size_t>(pair / betas_.size())].text + ", beta " +
          betas_[static_cast<std::size_t>(pair % betas_.size())].text);
      differing_answers_.push_back(answers_.all());
    }
  }
  summary_.add({answers_.pair(), answers_.all()[0]}, differs);
}

std::string Overview::text() const {
  if (table_wanted_) {
    const Grid grid{rates_,  betas_, cells_, limit_, arithmetics_.empty() ? nullptr : &differs_,
                    nullptr, {}};
    std::string whole = table(grid, width_);
    if (fits_a_terminal(whole)) {
      return arithmetics_.empty()
                 ? whole
                 : whole + differing_list(arithmetics_, differing_pairs_, differing_answers_);
    }
  }
  return summary_.text();
}

Pictures::Pictures(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                   std::int64_t limit, xor_os::OutputFile* svg, xor_os::OutputFile* png, int scale,
                   const std::vector<std::string>& arithmetics)
    : rates_(rates),
      betas_(betas),
      limit_(limit),
      svg_(svg),
      png_(png),
      maps_(rates, betas, limit, png != nullptr, svg != nullptr, scale),
      arithmetics_(arithmetics),
      answers_(arithmetics.size()) {}

void Pictures::add(const IndexedCell& cell) {
  if (!answers_.add(cell)) {
    return;
  }
  const Cell& first = answers_.all()[0];
  if (maps_.svg_from_cells()) {
    cells_.push_back(first);
    if (!arithmetics_.empty()) {
      const bool differs = !agree(answers_.all());
      differs_.push_back(differs);
      notes_.push_back(differs ? answers_note(arithmetics_, answers_.all()) : "");
    }
  }
  maps_.set({answers_.pair(), first});
}

std::vector<std::string> Pictures::write() {
  std::vector<std::string> errors;
  if (svg_ != nullptr) {
    const std::string text =
        maps_.svg_from_cells()
            ? svg(Grid{rates_, betas_, cells_, limit_, arithmetics_.empty() ? nullptr : &differs_,
                       &notes_, arithmetics_.empty() ? "" : arithmetics_[0]})
            : maps_.svg();
    if (!(!text.empty() && svg_->write(text) && svg_->finish())) {
      const std::string why = xor_console::write_error(*svg_);
      errors.push_back(why.empty() ? "nie mozna zapisac obrazu SVG" : why);
    }
  }
  if (png_ != nullptr && !(xor_picture::write_png(maps_.png(), *png_) && png_->finish())) {
    const std::string why = xor_console::write_error(*png_);
    errors.push_back(why.empty() ? "nie mozna zapisac obrazu PNG" : why);
  }
  return errors;
}

Progress::Progress(std::uint64_t total)
    : total_(total), bar_(static_cast<std::size_t>(total), "komorek") {}

bool Progress::tick(std::uint64_t added) {
  const auto now = std::chrono::steady_clock::now();
  if (now - drawn_ >= kEvery || added == total_) {
    bar_(static_cast<std::size_t>(added));
    drawn_ = now;
  }
  return true;
}

}  // namespace xor_grid
