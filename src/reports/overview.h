// Overview prints what a sweep of a grid shows once it is over, when it
// prints no rows: the table of a grid small enough for one, otherwise the
// summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/output.h"
#include "plan/plan.h"
#include "reports/output.h"
#include "reports/text_report.h"

namespace xor_grid {

class Overview : public Output {
 public:
  // `width` as table() takes it. Under several arithmetics, the table marks
  // the pairs whose answers differ and lists them under it. `plan` is a grid
  // and outlives the overview.
  Overview(const Plan& plan, xor_console::Output& out, int width = 0);
  void add(const PairCells& pair) override;
  // Writes text() once every pair came.
  Ending finish(bool all) override;

  // Gives the table or the summary, once every pair came.
  std::string text() const;

 private:
  const Plan& plan_;
  xor_console::Output& out_;
  int width_;
  bool table_wanted_;
  std::vector<Cell> cells_;         // for the table: the first arithmetic's answers
  std::vector<std::string> notes_;  // under several arithmetics, as Grid::notes

  std::vector<std::uint64_t> differing_pairs_;
  std::vector<std::vector<Cell>> differing_answers_;
  Summary summary_;
};

}  // namespace xor_grid
