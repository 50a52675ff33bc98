// The sweep's command line: what it asks for, read and checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/cli.h"
#include "os/process.h"
#include "plan/plan.h"
#include "plan/range.h"
#include "run/arithmetics.h"
#include "sweep_outputs.h"

namespace xor_sweep {

// What the command line asks for.
struct Options {
  xor_grid::Range rates;
  xor_grid::Range betas;
  std::size_t cells = 0;
  std::int64_t limit = 1000000;
  unsigned threads = xor_os::usable_cores();
  // Under MPI the other ranks take --watki as given, or their own
  // machine's cores (0).
  unsigned others_threads = 0;
  // The pairs are a list (--pary), rates[k] with betas[k]: rows or a
  // list's table, no maps.
  bool listed = false;
  // Each pair trained under these (--arytmetyki); empty for this machine's
  // own alone.
  std::vector<xor_run::LabArithmetic> arithmetics;
  OutputChoice outputs;

  // What the sweep is to train.
  xor_grid::Plan plan() const;
};

// Reads the command line into `o`; the status to end with when the sweep
// is not to run (help, version, a usage error).
std::optional<int> read_options(xor_cli::Tool& tool, int argc, char** argv, Options& o);

}  // namespace xor_sweep
