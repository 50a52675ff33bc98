#include "python/engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/sweep.h"
#include "os/process.h"
#include "run/arithmetics.h"

namespace xor_py {

namespace {

// Why the values of one axis cannot be trained, if they cannot.
std::string axis_refusal(const char* name, const std::vector<double>& values) {
  std::ostringstream why;
  why.precision(17);
  if (values.empty()) {
    why << name << " is empty: a sweep needs at least one value";
  } else if (values.size() > xor_grid::kMostValues) {
    why << name << " has " << values.size() << " values; a sweep takes at most "
        << xor_grid::kMostValues << " on an axis";
  } else {
    const auto bad =
        std::find_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); });
    if (bad != values.end()) {
      why << name << "[" << (bad - values.begin()) << "] is " << *bad
          << ": the trainer takes only finite numbers";
    }
  }
  return why.str();
}

// The request as the sweep's plan: each value with its shortest text, each
// arithmetic as the lab's list names it.
xor_grid::Plan plan_of(const Request& request) {
  std::vector<xor_run::LabArithmetic> arithmetics;
  for (const xor_net::Exp exp : request.arithmetics) {
    const std::vector<xor_run::LabArithmetic>& lab = xor_run::lab_arithmetics();
    const auto known = std::find_if(
        lab.begin(), lab.end(), [exp](const xor_run::LabArithmetic& a) { return a.exp == exp; });
    arithmetics.push_back(known != lab.end() ? *known : xor_run::LabArithmetic{exp, "", ""});
  }
  std::vector<xor_grid::GridValue> rates = xor_grid::shortest_values(request.rates);
  std::vector<xor_grid::GridValue> betas = xor_grid::shortest_values(request.betas);
  return request.listed ? xor_grid::Plan::list(std::move(rates), std::move(betas), request.limit,
                                               std::move(arithmetics))
                        : xor_grid::Plan::grid(std::move(rates), std::move(betas), request.limit,
                                               std::move(arithmetics));
}

// Why a limit cannot be trained, if it cannot.
std::string limit_refusal(std::int64_t limit) {
  if (limit >= 1 && limit <= kMostLimit) {
    return "";
  }
  return "limit must be an integer from 1 to " + std::to_string(kMostLimit) + ", not " +
         std::to_string(limit);
}

constexpr std::size_t kPerEpoch = xor_net::kPatterns;

// A run checks with its caller this often: about a hundredth of a second
// of epochs on x86-64.
constexpr std::int64_t kRunCheckEvery = 65536;

// The run's outputs made room for `epochs` epochs; false, with the old
// ones kept, when the system gives no more memory. realloc moves a large
// block by remapping its pages, not by copying them, so a run that grows
// to gigabytes still checks with its caller every few milliseconds.
bool resize(Run& r, std::int64_t epochs) {
  constexpr auto kMostEpochs =
      std::numeric_limits<std::ptrdiff_t>::max() / sizeof(double) / kPerEpoch;
  if (epochs <= 0 || static_cast<std::uint64_t>(epochs) > kMostEpochs) {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(epochs) * kPerEpoch * sizeof(double);
  void* const moved = std::realloc(r.outputs.get(), bytes);
  if (moved == nullptr) {
    return false;
  }
  static_cast<void>(r.outputs.release());
  r.outputs.reset(static_cast<double*>(moved));
  return true;
}

}  // namespace

std::string refusal(const Request& request) {
  std::ostringstream why;
  std::string limit = limit_refusal(request.limit);
  if (!limit.empty()) {
    return limit;
  }
  if (request.threads == 0 || request.threads > kMostThreads) {
    why << "threads must be an integer from 1 to " << kMostThreads << ", not " << request.threads;
    return why.str();
  }
  for (const auto& [name, values] :
       {std::pair<const char*, const std::vector<double>*>{"rates", &request.rates},
        {"betas", &request.betas}}) {
    std::string axis = axis_refusal(name, *values);
    if (!axis.empty()) {
      return axis;
    }
  }
  if (request.listed && request.rates.size() != request.betas.size()) {
    why << "the pairs' rates and betas differ in length: " << request.rates.size() << " and "
        << request.betas.size();
    return why.str();
  }
  if (!request.listed &&
      !xor_grid::cell_count(request.rates.size(), request.betas.size(), xor_grid::kMostCells)) {
    why << "a grid of " << request.rates.size() << " x " << request.betas.size()
        << " cells is beyond the sweep's bound of " << xor_grid::kMostCells
        << " cells (2^30, 9 bytes each for the answers)";
    return why.str();
  }
  return "";
}

std::uint64_t cell_count(const Request& request) {
  return xor_grid::Plan::count(request.listed, request.rates.size(), request.betas.size(),
                               request.arithmetics.size());
}

bool train(const Request& request, const Answers& answers,
           const std::function<bool(std::uint64_t)>& keep_going) {
  const xor_grid::Plan plan = plan_of(request);
  xor_grid::PlanCalls calls;
  // The answers have a slot for every cell: the cells go there as they
  // finish, and no copy of the grid is ever gathered in order.
  calls.finished = [&answers](const std::vector<xor_grid::IndexedCell>& cells) {
    for (const xor_grid::IndexedCell& c : cells) {
      answers.epochs[c.index] = c.cell.epochs;
      answers.states[c.index] = static_cast<std::int8_t>(c.cell.state);
    }
  };
  // The sweep counts pairs done; the caller, cells.
  const std::uint64_t each = plan.arithmetic_count();
  calls.keep_going = [&keep_going, each](std::uint64_t pairs) {
    return !keep_going || keep_going(pairs * each);
  };
  return xor_grid::sweep(plan, request.threads, calls, xor_grid::fastest(plan));
}

std::string run_refusal(double rate, double beta, std::int64_t limit) {
  std::string why = limit_refusal(limit);
  if (why.empty() && (!std::isfinite(rate) || !std::isfinite(beta))) {
    std::ostringstream bad;
    bad.precision(17);
    bad << (std::isfinite(rate) ? "beta is " : "rate is ") << (std::isfinite(rate) ? beta : rate)
        << ": the trainer takes only finite numbers";
    why = bad.str();
  }
  return why;
}

Run run(double rate, double beta, std::int64_t limit, const std::function<bool()>& keep_going) {
  Run r;
  std::int64_t room = 0;
  const std::optional<xor_run::Outcome> outcome = xor_run::train_while(
      rate, beta, limit, xor_net::Exp::platform, [&](const xor_net::Network& n) {
        if (r.epochs == room) {
          // Twice the room each time: the copies realloc may make cost a
          // constant time an epoch.
          const std::int64_t more = std::min(limit, room == 0 ? std::int64_t{1024} : room * 2);
          if (!resize(r, more)) {
            r.end = RunEnd::no_memory;
            return false;
          }
          room = more;
        }
        std::copy(n.Y.begin(), n.Y.end(), r.outputs.get() + r.epochs * kPerEpoch);
        ++r.epochs;
        if (r.epochs % kRunCheckEvery == 0 && !keep_going()) {
          r.end = RunEnd::stopped;
          return false;
        }
        return true;
      });
  if (!outcome) {
    r.outputs.reset();
    return r;
  }
  r.outcome = *outcome;
  // The room left unused goes back; a failed shrink keeps the block as it was.
  static_cast<void>(resize(r, r.epochs));
  return r;
}

std::vector<xor_net::Exp> lab_routines() {
  std::vector<xor_net::Exp> routines;
  for (const xor_run::LabArithmetic& a : xor_run::lab_arithmetics()) {
    routines.push_back(a.exp);
  }
  return routines;
}

std::vector<std::string> lab_names() {
  std::vector<std::string> names;
  for (const xor_run::LabArithmetic& a : xor_run::lab_arithmetics()) {
    names.emplace_back(a.column);
  }
  return names;
}

unsigned default_threads() { return std::min(kMostThreads, xor_os::usable_cores()); }

}  // namespace xor_py
