#include "python/engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <utility>

#include "grid/sweep.h"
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

// What trains the cells: the sweep's fastest path under this machine's own
// arithmetic, or each pair under every arithmetic asked for, as xor_sweep
// --arytmetyki trains them.
xor_grid::BatchTrainer trainer_for(const Request& request) {
  if (request.arithmetics.empty()) {
    return xor_grid::fastest();
  }
  std::vector<xor_grid::BatchTrainer> each;
  for (const xor_net::Exp exp : request.arithmetics) {
    each.push_back(xor_grid::fastest(exp));
  }
  return xor_grid::under_each(std::move(each));
}

std::uint64_t repeats(const Request& request) {
  return std::max<std::uint64_t>(1, request.arithmetics.size());
}

}  // namespace

std::string refusal(const Request& request) {
  std::ostringstream why;
  if (request.limit <= 0) {
    why << "limit must be a positive number of epochs, not " << request.limit;
    return why.str();
  }
  if (request.threads == 0 || request.threads > kMostThreads) {
    why << "threads must be from 1 to " << kMostThreads << ", not " << request.threads;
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
  const std::uint64_t pairs =
      request.listed ? request.rates.size()
                     : static_cast<std::uint64_t>(request.rates.size()) * request.betas.size();
  return pairs * repeats(request);
}

bool train(const Request& request, const Answers& answers,
           const std::function<bool(std::uint64_t)>& keep_going) {
  const xor_grid::Pairs pairs{request.rates, request.betas, request.limit, request.listed,
                              repeats(request)};
  xor_grid::SweepCalls calls;
  // The answers have a slot for every cell: the cells go there as they
  // finish, and no copy of the grid is ever gathered in order.
  calls.finished = [&answers](const std::vector<xor_grid::IndexedCell>& cells) {
    for (const xor_grid::IndexedCell& c : cells) {
      answers.epochs[c.index] = c.cell.epochs;
      answers.states[c.index] = static_cast<std::int8_t>(c.cell.state);
    }
  };
  calls.keep_going = keep_going;
  return xor_grid::sweep(pairs, request.threads, calls, trainer_for(request));
}

std::string run_refusal(double rate, double beta, std::int64_t limit) {
  std::ostringstream why;
  why.precision(17);
  if (limit <= 0) {
    why << "limit must be a positive number of epochs, not " << limit;
  } else if (!std::isfinite(rate) || !std::isfinite(beta)) {
    why << (std::isfinite(rate) ? "beta is " : "rate is ") << (std::isfinite(rate) ? beta : rate)
        << ": the trainer takes only finite numbers";
  }
  return why.str();
}

Run run(double rate, double beta, std::int64_t limit) {
  Run r;
  r.outcome = xor_run::train(rate, beta, limit, [&r](const xor_net::Network& n) {
    r.outputs.insert(r.outputs.end(), n.Y.begin(), n.Y.end());
  });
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
