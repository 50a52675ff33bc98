// Trains the XOR network for every pair on a grid of learning rates and
// betas and shows how many epochs each pair needs.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/reporter.h"
#include "console/reasons.h"
#include "engine/job.h"
#include "engine/sweep.h"
#include "os/process.h"
#include "os/signals.h"
#include "plan/arithmetic.h"
#include "plan/plan.h"
#include "run/lanes.h"
#include "sweep_options.h"
#include "sweep_outputs.h"

namespace {

// What run() returns when a signal stopped the sweep in order; main() then
// ends by that signal, as the shell that sent it expects.
constexpr int kStopped = -1;

// Trains every pair of the plan, handing each to the outputs chosen.
int run(const xor_cli::Tool& tool, const xor_sweep::Options& o, xor_grid::Job& job) {
  const xor_grid::Plan plan = o.plan();
  const xor_cli::ToolReporter reporter(tool);
  xor_sweep::SweepOutputs outputs(plan, o.outputs, reporter, kStopped);
  if (const std::optional<int> status = outputs.open()) {
    return *status;
  }
  xor_grid::PlanCalls calls = outputs.calls();
  calls.fewer_threads = [&](unsigned started) {
    reporter.say(tool.name() + ": system dal tylko " + std::to_string(started) + " z " +
                 std::to_string(o.threads) + " watkow; wynik jest ten sam\n");
  };
  // A list of pairs, or pairs under every arithmetic, are trained here
  // alone: the other ranks take a grid under their own.
  const bool all = plan.listed() || !plan.arithmetics().empty()
                       ? xor_grid::sweep(plan, o.threads, calls, xor_grid::fastest(plan))
                       : job.sweep(plan, o.threads, o.others_threads, calls);
  return outputs.finish(all);
}

}  // namespace

int main(int argc, char** argv) {
  if (!xor_os::start_program()) {
    xor_cli::say(std::string("xor_sweep: ") + xor_console::kNoNullDevice + "\n");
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
    if ((options.listed || !options.arithmetics.empty() || options.outputs.results) &&
        job.size() > 1) {
      // The other ranks send a cell's epoch and state alone.
      return tool.usage_error(std::string(options.listed                 ? "--pary"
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
