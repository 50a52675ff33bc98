// The sinks a sweep's command line chooses, opened before the sweep, fed
// by it, and closed after it in the order that decides the exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "console/output.h"
#include "os/output_file.h"
#include "reports/dimension_sink.h"
#include "reports/sinks.h"
#include "state/record.h"

namespace xor_grid {

// Where the cells are to go besides standard output.
struct OutputChoice {
  std::optional<RowFormat> rows;  // the table or the summary when none
  std::string svg_path;           // each empty when not wanted
  std::string png_path;
  int scale = 1;  // pixels on a cell's side in the PNG
  int width = 0;  // the terminal's columns the table must fit; 0 for no terminal
  std::string state_path;
  bool progress = false;
  bool dimension = false;          // the boundary's dimension after the rest
  std::string dimension_svg_path;  // its plot
  // The pairs are a list, rates[k] with betas[k]: rows or a list's table,
  // no maps.
  bool listed = false;
  // Each pair trained under these arithmetics (their columns' names), its
  // cells one after another; empty for this machine's own alone.
  std::vector<std::string> arithmetics;
  // Each row with what the trainer's results block shows (--wyniki).
  bool results = false;
  // A picture goes where standard output goes (--svg /dev/stdout on a
  // pipe): the table, the summary and the dimension go to standard error.
  bool text_on_stderr = false;
};

class SweepOutputs {
 public:
  SweepOutputs(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
               std::int64_t limit, const OutputChoice& choice);

  // The pictures' files readied, so that a place that cannot be written is
  // said before any work; nothing, or the status to end with.
  std::optional<int> open_pictures(const xor_cli::Tool& tool);
  // The state file read, what it held said; nothing, or the status.
  std::optional<int> open_state(const xor_cli::Tool& tool);

  // The sweep's calls to every sink chosen, the state file's cells as known;
  // the sweep stops when `stop` says so.
  SweepCalls calls(const std::function<bool()>& stop);

  // After the sweep, `all` when every cell was passed on: the state file
  // closed, the rows handed on, then the table or summary and the pictures
  // written. The status to end with; `stopped` when the sweep was stopped
  // and that was said.
  int finish(const xor_cli::Tool& tool, bool all, int stopped);

 private:
  // What a sweep stopped before its end says it wrote, and how to go on.
  std::string stopped_note(const std::string& name) const;

  const std::vector<GridValue>& rates_;
  const std::vector<GridValue>& betas_;
  std::int64_t limit_;
  OutputChoice choice_;
  xor_console::Output out_{choice_.text_on_stderr ? stderr : stdout};
  std::optional<xor_os::OutputFile> svg_file_;
  std::optional<xor_os::OutputFile> png_file_;
  std::optional<xor_os::OutputFile> dimension_file_;
  std::optional<Rows> rows_;
  std::optional<Overview> overview_;
  std::optional<Pictures> pictures_;
  std::optional<Progress> progress_;
  std::optional<StateRecord> state_;
  std::optional<BoundaryDimension> dimension_;
};

}  // namespace xor_grid
