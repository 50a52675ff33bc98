#include "reports/overview.h"

#include <cassert>

#include "reports/heatmap.h"

namespace xor_grid {

Overview::Overview(const Plan& plan, xor_console::Output& out, int width)
    : plan_(plan),
      out_(out),
      width_(width),
      table_wanted_(plan.rates().size() <= kTableRows && plan.betas().size() <= 100),
      summary_(plan) {
  assert(!plan.listed());
}

void Overview::add(const PairCells& pair) {
  if (table_wanted_) {
    const bool differs = !plan_.arithmetics().empty() && !pair.agree();
    cells_.push_back(pair.answer(0));
    if (!plan_.arithmetics().empty()) {
      notes_.push_back(differs ? answers_note(plan_, pair) : "");
    }
    if (differs) {
      differing_pairs_.push_back(pair.pair);
      differing_answers_.emplace_back(pair.answers, pair.answers + pair.count);
    }
  }
  summary_.add(pair);
}

Ending Overview::finish(bool all) {
  if (all) {
    out_.text(text());
  }
  return {};
}

std::string Overview::text() const {
  if (table_wanted_) {
    const Grid grid(plan_, cells_, plan_.arithmetics().empty() ? nullptr : &notes_);
    std::string whole = table(grid, width_);
    if (fits_a_terminal(whole)) {
      return plan_.arithmetics().empty()
                 ? whole
                 : whole + differing_list(plan_, differing_pairs_, differing_answers_);
    }
  }
  return summary_.text();
}

}  // namespace xor_grid
