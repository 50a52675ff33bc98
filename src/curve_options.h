// The curve tool's command line: what it asks for, read and checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "curve/csv.h"
#include "curve/record.h"
#include "plan/range.h"

namespace xor_curve_tool {

// What the command line asks for.
struct Options {
  xor_grid::Range rates;
  xor_grid::Range betas;
  std::size_t runs = 0;  // every pair of a rate and a beta
  std::int64_t limit = 1000000;
  std::string curve_path;    // --svg
  std::string surface_path;  // --powierzchnia
  bool rows = false;         // every epoch as a row, in `form`
  // A picture goes where standard output goes (--svg /dev/stdout on a
  // pipe): the line that describes each run goes to standard error.
  bool text_on_stderr = false;
  xor_curve::Form form = xor_curve::Form::csv;
  std::int64_t every = 1;
  xor_curve::EpochAxis axis;
  std::int64_t first_epoch = 0;  // from --epoki OD:DO; 0 when not given
  std::int64_t last_epoch = 0;
};

// Reads the command line into `o`; the status to end with when no run is
// to be made (help, version, a usage error).
std::optional<int> read_options(xor_cli::Tool& tool, int argc, char** argv, Options& o);

}  // namespace xor_curve_tool
