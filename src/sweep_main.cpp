// Trains the XOR network for every pair on a grid of learning rates and
// betas and shows how many epochs each pair needs.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "plan/arithmetic.h"
#include "engine/job.h"
#include "sweep_outputs.h"
#include "engine/sweep.h"
#include "os/process.h"
#include "os/signals.h"
#include "run/lanes.h"
#include "sweep_options.h"

namespace {

// What run() returns when a signal stopped the sweep in order; main() then
// ends by that signal, as the shell that sent it expects.
constexpr int kStopped = -1;

// What trains the cells: each pair under every arithmetic asked for, each
// the fastest way this machine has, or under this machine's own.
xor_grid::BatchTrainer trainer(const xor_sweep::Options& o) {
  if (o.arithmetics.empty()) {
    return xor_grid::fastest();
  }
  std::vector<xor_grid::BatchTrainer> each;
  for (const xor_net::Exp exp : o.arithmetics) {
    each.push_back(xor_grid::fastest(exp));
  }
  return xor_grid::under_each(std::move(each));
}

// Trains every cell of the grid, handing each to the outputs chosen.
int run(const xor_cli::Tool& tool, const xor_sweep::Options& o, xor_grid::Job& job) {
  xor_grid::SweepOutputs outputs(o.rates.values, o.betas.values, o.limit, o.outputs);
  if (const std::optional<int> status = outputs.open_pictures(tool)) {
    return *status;
  }
  xor_os::stop_in_order_on_signals();
  if (const std::optional<int> status = outputs.open_state(tool)) {
    return *status;
  }
  xor_grid::SweepCalls calls = outputs.calls([] { return xor_os::stop_signal() != 0; });
  calls.fewer_threads = [&](unsigned started) {
    xor_cli::say(tool.name() + ": system dal tylko " + std::to_string(started) + " z " +
                 std::to_string(o.threads) + " watkow; wynik jest ten sam\n");
  };
  const std::vector<double> rates = xor_grid::values_of(o.rates.values);
  const std::vector<double> betas = xor_grid::values_of(o.betas.values);
  // A list of pairs, or pairs under every arithmetic, are trained here
  // alone: the other ranks take a grid under their own.
  const bool all =
      o.outputs.listed || !o.arithmetics.empty()
          ? xor_grid::sweep(xor_grid::Pairs{rates, betas, o.limit, o.outputs.listed,
                                            std::max<std::uint64_t>(1, o.arithmetics.size())},
                            o.threads, calls, trainer(o))
          : job.sweep(rates, betas, o.limit, o.threads, o.others_threads, calls);
  return outputs.finish(tool, all, kStopped);
}

}  // namespace

int main(int argc, char** argv) {
  if (!xor_os::start_program()) {
    xor_cli::say(std::string("xor_sweep: ") + xor_os::kNoNullDevice + "\n");
    return xor_cli::kFailure;
  }
  xor_grid::Job job(argc, argv, xor_cli::say);
  if (!job.leads()) {
    return job.serve("xor_sweep");
  }
  xor_cli::Tool tool("xor_sweep",
                     "Trenuje siec XOR dla kazdej pary z siatki wspolczynnikow uczenia i bet "
                     "i pokazuje, po ilu epokach kazda para sie uczy.");
  tool.version_note(
      [] { return "sciezka: " + xor_run::path().why + "\n" + xor_grid::arithmetic_here(); });
  try {
    xor_sweep::Options options;
    if (const std::optional<int> status = xor_sweep::read_options(tool, argc, argv, options)) {
      return *status;
    }
    if ((options.outputs.listed || !options.arithmetics.empty() || options.outputs.results) &&
        job.size() > 1) {
      // The other ranks send a cell's epoch and state alone.
      return tool.usage_error(std::string(options.outputs.listed         ? "--pary"
                                          : !options.arithmetics.empty() ? "--arytmetyki"
                                                                         : "--wyniki") +
                              " liczy sie w jednym procesie: uruchom bez mpirun");
    }
    const int status = run(tool, options, job);
    if (status == kStopped) {
      job.end();
      // Everything is put away; the default action of the signal ends the
      // program now.
      return xor_os::end_by_signal(xor_os::stop_signal());
    }
    return status;
  } catch (const std::exception& e) {
    return tool.unexpected(e);
  }
}
