// One training run as the tools beside the trainer see it: trained from the
// fixed start with the trainer's own steps, ended as the trainer would end
// it, or earlier when it can never end.
#pragma once

#include <array>
#include <cstdint>

#include "network/network.h"

namespace xor_run {

enum class State {
  trained,  // "nauczona": the stop test passed at `epochs`
  limit,    // "limit": not trained within the limit
  nan,      // "nan": the outputs stopped being numbers at `epochs`
  stalled,  // "zastoj": no weight changed at `epochs`, so no later epoch differs
};

struct Outcome {
  State state;
  std::int64_t epochs;
};

// The word a state is known by in the tools' output.
const char* state_name(State state);

// Trains the pair from the fixed start for at most `limit` epochs, calling
// `on_epoch(n)` after every epoch with the network as that epoch left it
// (its outputs are the ones the trainer reports for it).
template <typename OnEpoch>
Outcome train(double wsp_ucz, double beta, std::int64_t limit, OnEpoch&& on_epoch) {
  xor_net::Network n;
  n.wsp_ucz = wsp_ucz;
  n.beta = beta;
  xor_net::load(n);
  while (n.epoka < limit) {
    const std::array<double, xor_net::kWeights> before = n.W;
    const bool trained = xor_net::epoch(n);
    on_epoch(static_cast<const xor_net::Network&>(n));
    // In the order the trainer ends: a breakdown first, then the stop test.
    if (xor_net::broken_down(n)) {
      return {State::nan, n.epoka};
    }
    if (trained) {
      return {State::trained, n.epoka};
    }
    if (n.W == before) {
      return {State::stalled, n.epoka};
    }
  }
  return {State::limit, limit};
}

// The same run, with nothing watched on the way.
Outcome train(double wsp_ucz, double beta, std::int64_t limit);

}  // namespace xor_run
