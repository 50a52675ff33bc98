// The sweep's command line: what it asks for, read and checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/cli.h"
#include "sweep_outputs.h"
#include "plan/range.h"
#include "network/exp.h"
#include "os/process.h"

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
  xor_grid::OutputChoice outputs;
  // Each pair trained under these (--arytmetyki), their columns' names in
  // outputs.arithmetics; empty for this machine's own alone.
  std::vector<xor_net::Exp> arithmetics;
};

// Reads the command line into `o`; the status to end with when the sweep
// is not to run (help, version, a usage error).
std::optional<int> read_options(xor_cli::Tool& tool, int argc, char** argv, Options& o);

}  // namespace xor_sweep
