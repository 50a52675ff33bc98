// What the pictures keep of one run while it trains: the largest squared
// error and the four outputs by pixel column, and the weights the last
// epoch's outputs came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "curve/extremes.h"
#include "network/network.h"
#include "run/run.h"
#include "text/number.h"

namespace xor_curve {

// Gives the largest of the epoch's four squared errors, the very products the
// stop test compares with the threshold; not a number when any of them is not.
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

// Which epochs the pictures show, and on which scale.
struct EpochAxis {
  std::int64_t first = 1;
  std::int64_t last = std::numeric_limits<std::int64_t>::max();  // at most the run's limit
  bool log = false;
};

struct Record {
  Record(xor_text::Value rate, xor_text::Value beta, std::size_t columns, bool with_outputs,
         EpochAxis axis = {});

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
    if (n.epoka <= last_drawn_) {
      draw(n, worst);
    }
    learned.W = weights_before_;
    learned.Y = n.Y;
    learned.epoka = n.epoka;
    weights_before_ = n.W;
  }

 private:
  void draw(const xor_net::Network& n, double worst) {
    error.add(n.epoka, worst);
    if (with_outputs) {
      for (int i = 0; i < xor_net::kPatterns; ++i) {
        outputs[static_cast<std::size_t>(i)].add(n.epoka, n.Y[i]);
      }
    }
  }

  std::int64_t last_drawn_;
  std::array<double, xor_net::kWeights> weights_before_{};
};

// Trains the run from the fixed start with the trainer's own steps, keeping
// what the pictures need and asking `go_on(n, worst)` after every epoch with
// its largest squared error. False, with the run left unfinished, once it
// says false.
template <typename GoOn>
bool record_while(Record& r, std::int64_t limit, GoOn&& go_on) {
  const std::optional<xor_run::Outcome> outcome = xor_run::train_while(
      r.rate.value, r.beta.value, limit, xor_net::Exp::platform, [&](const xor_net::Network& n) {
        const double worst = largest_squared_error(n);
        r.add(n, worst);
        return go_on(n, worst);
      });
  if (!outcome) {
    return false;
  }
  r.outcome = *outcome;
  return true;
}

// The same run to its end, handing every epoch and its largest squared
// error to `each` too.
template <typename Each>
void record(Record& r, std::int64_t limit, Each&& each) {
  record_while(r, limit, [&](const xor_net::Network& n, double worst) {
    each(n, worst);
    return true;
  });
}

// For whom a text is written: the console, in Polish without its letters,
// or a picture, with them and with grouped numbers.
enum class Words { console, picture };

// "wsp_ucz 5, beta 1: nauczona w epoce 18384", and the like for the other
// ends; in a picture "... w epoce 18 384".
std::string describe(const Record& r, std::int64_t limit, Words words = Words::console);

}  // namespace xor_curve
