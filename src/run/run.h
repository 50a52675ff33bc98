// One training run: how it ends, by the one rule the trainer and the tools
// share, and a run as the tools beside the trainer see it, trained from the
// fixed start with the trainer's own steps, or cut at a limit of epochs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "network/network.h"

namespace xor_run {

enum class State {
  trained,  // "nauczona": the stop test passed at `epochs`
  limit,    // "limit": not trained within the limit
  nan,      // "nan": the outputs stopped being numbers at `epochs`
  stalled,  // "zastoj": no weight changed at `epochs`, so no later epoch differs
};

// An output of the network, which lies in [0, 1], to three decimals as the
// trainer's results block prints it, in thousandths: 0.010 is 10, 1.000 is
// 1000 (the exact binary value rounded to nearest, ties to even).
std::uint16_t thousandths(double y);

// What the results block of a trained run shows besides its epoch: each
// output of its last epoch, in thousandths.
using Results = std::array<std::uint16_t, xor_net::kPatterns>;
Results results_of(const xor_net::PerPattern& outputs);

struct Outcome {
  State state;
  std::int64_t epochs;
  // A trained run's results; zero for the other ends, and where the
  // outcome was read back from a record that keeps only the rest (a state
  // file, another process's message). Eight bytes, since every cell a sweep
  // holds carries them.
  Results results{};
};

// Gives the word a state is known by in the tools' output.
const char* state_name(State state);

// The weights an epoch starts from, kept so that its end can tell a stall.
using Weights = std::array<double, xor_net::kWeights>;

// How the epoch just run ends the run, if it does, in the order the trainer
// ends: a breakdown first, then the stop test (`trained`, the epoch's own
// answer), then a stall: no weight moved from `before`, so every later
// epoch would repeat this one. Nothing while training goes on.
inline std::optional<State> ending(const xor_net::Network& n, bool trained, const Weights& before) {
  if (xor_net::broken_down(n)) {
    return State::nan;
  }
  if (trained) {
    return State::trained;
  }
  if (n.W == before) {
    return State::stalled;
  }
  return std::nullopt;
}

// Trains the pair from the fixed start for at most `limit` epochs, asking
// `go_on(n)` after every epoch with the network as that epoch left it (its
// outputs are the ones the trainer reports for it); nothing once it says
// false. Under `exp` the outcome is the one the trainer gives on a machine
// whose exp that is; under Exp::platform it is this machine's trainer's.
template <typename GoOn>
std::optional<Outcome> train_while(double wsp_ucz, double beta, std::int64_t limit,
                                   xor_net::Exp exp, GoOn&& go_on) {
  const xor_net::ExpFunction exp_of = xor_net::exp_function(exp);
  xor_net::Network n;
  n.wsp_ucz = wsp_ucz;
  n.beta = beta;
  xor_net::load(n);
  while (n.epoka < limit) {
    const Weights before = n.W;
    const bool trained =
        exp == xor_net::Exp::platform ? xor_net::epoch(n) : xor_net::epoch(n, exp_of);
    if (!go_on(static_cast<const xor_net::Network&>(n))) {
      return std::nullopt;
    }
    if (const std::optional<State> end = ending(n, trained, before)) {
      return Outcome{*end, n.epoka, *end == State::trained ? results_of(n.Y) : Results{}};
    }
  }
  return Outcome{State::limit, limit};
}

// The same run to its end, calling `on_epoch(n)` after every epoch.
template <typename OnEpoch>
Outcome train(double wsp_ucz, double beta, std::int64_t limit, xor_net::Exp exp,
              OnEpoch&& on_epoch) {
  return *train_while(wsp_ucz, beta, limit, exp, [&on_epoch](const xor_net::Network& n) {
    on_epoch(n);
    return true;
  });
}

// Trains the same run with nothing watched on the way.
Outcome train(double wsp_ucz, double beta, std::int64_t limit,
              xor_net::Exp exp = xor_net::Exp::platform);

}  // namespace xor_run
