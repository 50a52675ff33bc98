// SweepOutputs holds the outputs a sweep's command line chooses, in the one
// order in which they are opened before the sweep, fed by it and finished after it; that order
// decides the exit status.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/output.h"
#include "engine/sweep.h"
#include "plan/plan.h"
#include "reports/output.h"
#include "reports/reporter.h"
#include "reports/rows.h"

namespace xor_sweep {

// OutputChoice says where the pairs are to go besides standard output.
struct OutputChoice {
  std::optional<xor_grid::RowFormat> rows;  // the table or the summary when none
  std::string svg_path;                     // each empty when not wanted
  std::string png_path;
  int scale = 1;  // pixels on a cell's side in the PNG
  int width = 0;  // the terminal's columns the table must fit; 0 for no terminal
  std::string state_path;
  bool progress = false;
  bool dimension = false;          // the boundary's dimension after the rest
  std::string dimension_svg_path;  // its plot
  // Each row with what the trainer's results block shows (--wyniki).
  bool results = false;
  // A picture goes where standard output goes (--svg /dev/stdout on a
  // pipe): the table, the summary and the dimension go to standard error.
  bool text_on_stderr = false;
};

class SweepOutputs {
 public:
  // Makes the outputs `choice` asks for, of a sweep of `plan` (which
  // outlives them); `stopped` is the status of a sweep stopped by a signal.
  SweepOutputs(const xor_grid::Plan& plan, const OutputChoice& choice,
               const xor_grid::Reporter& reporter, int stopped);

  // Opens every output, so that a file that cannot be written or a state
  // file that cannot be used is said before any work: nothing, or the
  // status to end with.
  std::optional<int> open() { return list_.open(); }
  // The sweep's calls to every output, the state file's cells as known.
  xor_grid::PlanCalls calls() { return list_.calls(); }
  // Finishes every output after the sweep, `all` when every pair was
  // passed on: the status to end with.
  int finish(bool all) { return list_.finish(all); }

 private:
  // Makes an output of this list, the next in its order.
  template <typename T, typename... Args>
  T& add(Args&&... args) {
    auto output = std::make_unique<T>(std::forward<Args>(args)...);
    T& made = *output;
    list_.add(made);
    owned_.push_back(std::move(output));
    return made;
  }

  xor_console::Output out_;
  std::vector<std::unique_ptr<xor_grid::Output>> owned_;
  xor_grid::Outputs list_;
};

}  // namespace xor_sweep
