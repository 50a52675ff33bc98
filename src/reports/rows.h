// Rows prints a sweep's rows as its pairs come: CSV, a spreadsheet's, or the
// table of a list of pairs.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/output.h"
#include "plan/plan.h"
#include "reports/output.h"
#include "reports/text_report.h"

namespace xor_grid {

enum class RowFormat {
  csv,    // "wsp_ucz,beta,epoki,stan"
  sheet,  // the same for a spreadsheet with Polish settings
  table,  // the table of a list of pairs, one line a pair
};

// Rows writes one row a pair after the header and hands them on at least
// every tenth of a second, so that a reader sees rows as they come. Under several
// arithmetics a pair's answers make one row; `with_results` gives each
// answer's results beside its epoch (see results()).
class Rows : public Output {
 public:
  // A list's table wider than a terminal of `width` columns (0 for none)
  // is split into blocks of arithmetics: the first block's lines come as
  // the pairs do, the others' at the end. `plan` outlives the rows.
  Rows(const Plan& plan, RowFormat format, xor_console::Output& out, bool with_results = false,
       int width = 0);
  // Writes the header.
  std::optional<int> open() override;
  void add(const PairCells& pair) override;
  bool tick(std::uint64_t pairs) override;
  // Writes what follows the rows (the table's legend) once every pair came.
  Ending finish(bool all) override;

  // These count the rows handed on so far (written) and the rows of every pair
  // (total).
  std::uint64_t written() const { return written_; }
  std::uint64_t total() const { return plan_.pair_count(); }

 private:
  void row(const std::string& text);

  const Plan& plan_;
  RowFormat format_;
  xor_console::Output& out_;
  bool with_results_;
  int width_;
  std::optional<ListTable> list_;
  std::vector<std::string> later_blocks_;  // held until the end, one a block after the first
  std::uint64_t written_ = 0;
  std::chrono::steady_clock::time_point flushed_ = std::chrono::steady_clock::now();
};

}  // namespace xor_grid
