#include "network/network.h"

#include <cmath>

namespace xor_net {

namespace {

// The platform's exp as the trainer calls it: directly, so that its steps
// compile to the very calls they always made.
struct PlatformExp {
  double operator()(double x) const { return std::exp(x); }
};

// Every step below that computes a sigmoid is written once, for any exp.
template <typename ExpOf>
double sigmoid(ExpOf exp, double beta, double s) {
  return 1.0 / (exp(-beta * s) + 1.0);
}

template <typename ExpOf>
void outputs_with(Network& n, ExpOf exp) {
  for (int i = 0; i < kPatterns; ++i) {
    n.U1[i] = sigmoid(exp, n.beta, n.S1[i]);
    n.U2[i] = sigmoid(exp, n.beta, n.S2[i]);
    n.T[i] = n.U1[i] * n.W[6] + n.U2[i] * n.W[7];
    n.Y[i] = sigmoid(exp, n.beta, n.T[i]);
  }
}

template <typename ExpOf>
double output_at_with(const Network& n, double x1, double x2, ExpOf exp) {
  const std::array<double, kInputs> x = {x1, x2, 1.0};
  double s1 = 0.0;
  double s2 = 0.0;
  for (int j = 0; j < kInputs; ++j) {
    s1 = x[j] * n.W[j] + s1;
    s2 = x[j] * n.W[3 + j] + s2;
  }
  const double u1 = sigmoid(exp, n.beta, s1);
  const double u2 = sigmoid(exp, n.beta, s2);
  const double t = u1 * n.W[6] + u2 * n.W[7];
  return sigmoid(exp, n.beta, t);
}

}  // namespace

void load(Network& n) {
  n.X = {{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}}};
  n.Z = {0, 1, 1, 0};
  n.W = {5.0, 5.0, -2.0, 1.5, 1.5, -1.5, 4.5, -6.5};
}

void net_inputs(Network& n) {
  for (int i = 0; i < kPatterns; ++i) {
    n.S1[i] = 0.0;
    n.S2[i] = 0.0;
    for (int j = 0; j < kInputs; ++j) {
      n.S1[i] = n.X[i][j] * n.W[j] + n.S1[i];
      n.S2[i] = n.X[i][j] * n.W[3 + j] + n.S2[i];
    }
  }
}

// Kept out of line: inlined into a caller's loop by link-time optimisation,
// the calls to the platform's exp land at a stack place of that caller's
// choosing, and mingw-w64's x87 exp, which spills through the stack, then
// ran up to three times slower in some builds of the 32-bit Windows sweep.
[[gnu::noinline]] void outputs(Network& n) { outputs_with(n, PlatformExp{}); }

void outputs(Network& n, ExpFunction exp) { outputs_with(n, exp); }

void corrections(Network& n) {
  for (int i = 0; i < kPatterns; ++i) {
    n.delta[i] = n.Z[i] - n.Y[i];
    n.d1[i] = n.delta[i] * n.W[6];
    n.d2[i] = n.delta[i] * n.W[7];
  }
  // Hidden weights first, with d1 and d2 taken from the output weights as
  // they stood before this epoch. beta appears twice: once for the hidden
  // sigmoid's derivative, once for the output's.
  for (int i = 0; i < kPatterns; ++i) {
    for (int j = 0; j < kInputs; ++j) {
      n.W[j] = n.d1[i] * n.wsp_ucz * n.beta * n.U1[i] * (1 - n.U1[i]) * n.X[i][j] * n.beta *
                   n.Y[i] * (1 - n.Y[i]) +
               n.W[j];
      n.W[3 + j] = n.d2[i] * n.wsp_ucz * n.beta * n.U2[i] * (1 - n.U2[i]) * n.X[i][j] * n.beta *
                       n.Y[i] * (1 - n.Y[i]) +
                   n.W[3 + j];
    }
  }
  for (int i = 0; i < kPatterns; ++i) {
    n.W[6] = n.delta[i] * n.wsp_ucz * n.U1[i] * n.beta * n.Y[i] * (1 - n.Y[i]) + n.W[6];
    n.W[7] = n.delta[i] * n.wsp_ucz * n.U2[i] * n.beta * n.Y[i] * (1 - n.Y[i]) + n.W[7];
  }
}

bool trained(const Network& n) {
  bool all_pass = true;
  for (int i = 0; i < kPatterns; ++i) {
    if (n.delta[i] * n.delta[i] > kThreshold) {
      all_pass = false;
    }
  }
  return all_pass;
}

void begin_epoch(Network& n) {
  ++n.epoka;
  net_inputs(n);
}

bool end_epoch(Network& n) {
  outputs(n);
  corrections(n);
  return trained(n);
}

bool end_epoch(Network& n, ExpFunction exp) {
  outputs(n, exp);
  corrections(n);
  return trained(n);
}

bool epoch(Network& n) {
  begin_epoch(n);
  return end_epoch(n);
}

bool epoch(Network& n, ExpFunction exp) {
  begin_epoch(n);
  return end_epoch(n, exp);
}

double output_at(const Network& n, double x1, double x2) {
  return output_at_with(n, x1, x2, PlatformExp{});
}

double output_at(const Network& n, double x1, double x2, ExpFunction exp) {
  return output_at_with(n, x1, x2, exp);
}

bool broken_down(const Network& n) {
  for (int i = 0; i < kPatterns; ++i) {
    if (std::isnan(n.Y[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace xor_net
