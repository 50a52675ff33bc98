// What the pictures keep of one run while it trains: the largest squared
// error and the four outputs by pixel column, and the weights the last
// epoch's outputs came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "curve/extremes.h"
#include "text/number.h"
#include "network/network.h"
#include "run/run.h"

namespace xor_curve {

// The largest of the epoch's four squared errors, the very products the stop
// test compares with the threshold; not a number when any of them is not.
inline double largest_squared_error(const xor_net::Network& n) {
  double worst = 0.0;
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    const double e = n.delta[i] * n.delta[i];
    if (e != e) {
      return e;
    }
    worst = e > worst ? e : worst;
  }
  return worst;
}

struct Record {
  Record(xor_text::Value rate, xor_text::Value beta, std::size_t columns,
         bool with_outputs);

  xor_text::Value rate;
  xor_text::Value beta;
  xor_run::Outcome outcome{xor_run::State::limit, 0};
  Extremes error;
  bool with_outputs;
  std::array<Extremes, xor_net::kPatterns> outputs;
  // The network as its last epoch's forward pass saw it: those weights and
  // that epoch's outputs.
  xor_net::Network learned;

  // Takes in the epoch just finished, its largest squared error `worst`.
  void add(const xor_net::Network& n, double worst) {
    error.add(n.epoka, worst);
    if (with_outputs) {
      for (int i = 0; i < xor_net::kPatterns; ++i) {
        outputs[static_cast<std::size_t>(i)].add(n.epoka, n.Y[i]);
      }
    }
    learned.W = weights_before_;
    learned.Y = n.Y;
    learned.epoka = n.epoka;
    weights_before_ = n.W;
  }

 private:
  std::array<double, xor_net::kWeights> weights_before_{};
};

// Trains the run from the fixed start with the trainer's own steps, keeping
// what the pictures need and handing every epoch and its largest squared
// error to `each` too.
template <typename Each>
void record(Record& r, std::int64_t limit, Each&& each) {
  r.outcome = xor_run::train(r.rate.value, r.beta.value, limit, [&](const xor_net::Network& n) {
    const double worst = largest_squared_error(n);
    r.add(n, worst);
    each(n, worst);
  });
}

// "wsp_ucz 5, beta 1: nauczona w epoce 18384", and the like for the other
// ends.
std::string describe(const Record& r, std::int64_t limit);

}  // namespace xor_curve
