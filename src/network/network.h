// The three-neuron XOR network: its state and the steps of one training epoch.
// No input or output happens here, so every step can be tested on its own.
#pragma once

#include <array>
#include <cstdint>

#include "network/exp.h"

namespace xor_net {

constexpr int kPatterns = 4;  // training patterns, in the fixed order of load()
constexpr int kInputs = 3;    // x1, x2 and the bias input
constexpr int kWeights = 8;   // 3 for hidden neuron 1, 3 for hidden neuron 2, 2 for the output

// A pattern passes when its squared output error is at most this.
constexpr double kThreshold = 0.0001;

using PerPattern = std::array<double, kPatterns>;

// The whole network state. Every field is zero until load() and the two
// parameters are written into it.
struct Network {
  double wsp_ucz = 0.0;  // learning rate
  double beta = 0.0;     // sigmoid steepness, shared by all three neurons
  std::array<std::array<std::int32_t, kInputs>, kPatterns> X{};  // x1, x2, bias
  std::array<std::int32_t, kPatterns> Z{};                       // desired outputs
  std::array<double, kWeights> W{};
  PerPattern S1{};     // net input of hidden neuron 1
  PerPattern S2{};     // net input of hidden neuron 2
  PerPattern U1{};     // output of hidden neuron 1
  PerPattern U2{};     // output of hidden neuron 2
  PerPattern T{};      // net input of the output neuron
  PerPattern Y{};      // output of the network
  PerPattern delta{};  // output error, desired minus actual
  PerPattern d1{};     // error carried back to hidden neuron 1
  PerPattern d2{};     // error carried back to hidden neuron 2
  // 64 bits, so that a run that never trains cannot overflow it.
  std::int64_t epoka = 0;
};

// Writes the training set and the starting weights; leaves the parameters
// and the epoch counter alone.
void load(Network& n);

// Computes S1 and S2 for every pattern from X and W.
void net_inputs(Network& n);

// Computes U1, U2, T and Y for every pattern from S1, S2, W and beta. The steps
// that take an ExpFunction compute every sigmoid with it, by the very
// formulas of those without, which call the platform's exp.
void outputs(Network& n);
void outputs(Network& n, ExpFunction exp);

// Computes the errors and applies the batch corrections of all eight weights.
// Must follow a forward pass made with the same weights.
void corrections(Network& n);

// Tells whether no pattern's squared error, from the last corrections() call,
// is greater than the threshold.
bool trained(const Network& n);

// Runs the first half of an epoch: advances the epoch counter, then computes
// the net inputs. The trainer prints the epoch's blank line between the halves.
void begin_epoch(Network& n);

// Runs the second half: the outputs, the corrections, then the stop test.
bool end_epoch(Network& n);
bool end_epoch(Network& n, ExpFunction exp);

// Runs one whole epoch as the trainer does: both halves, nothing between.
bool epoch(Network& n);
bool epoch(Network& n, ExpFunction exp);

// Gives the network's output for any point (x1, x2) of the input plane, the
// bias input 1, by the very steps the forward pass takes for a pattern: at the
// four patterns it is exactly their Y for the same weights.
double output_at(const Network& n, double x1, double x2);
double output_at(const Network& n, double x1, double x2, ExpFunction exp);

// Tells whether any output of the last forward pass is not a number: training
// has broken down and can never recover.
bool broken_down(const Network& n);

}  // namespace xor_net
