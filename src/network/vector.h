// The epoch of four cells at once, one in each lane of a four-double vector,
// and the exp over four doubles it runs on, in the two builds of glibc's exp
// (see glibc_exp.h), each bit for bit the scalar copy of that build. Built
// for x86-64 with glibc; every other build has only stand-ins that are
// never to be called, as vector_built() says.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "network/network.h"

namespace xor_net {

constexpr int kLanes = 4;

// True when this build has the vector code; it may still be run only where
// xor_os::has_avx2_fma() holds.
bool vector_built();

// True for the routines with a vector form: Exp::glibc_fma, Exp::glibc_sse2.
bool vector_form(Exp build);

// y[i] = exp(x[i]) for i below `count`, a multiple of kLanes: the build of
// glibc's exp `build` (one with a vector form) four at a time, arguments
// off its main path (|x| below 2^-54 or from 512 up, not finite) through
// the scalar copy of that build.
void exp4(const double* x, double* y, std::size_t count, Exp build = Exp::glibc_fma);

// The arguments the vector exp is checked on before it is trusted: special
// values, both sides of every edge of its main path, the table's entries
// and the points between them over the range the network meets, and
// `random_count` random ones from a fixed seed; a multiple of kLanes.
std::vector<double> exp_check_arguments(std::size_t random_count);

// The first of `xs` (a multiple of kLanes long) whose exp4 of `build`
// differs in any bit from `reference`, if there is one.
std::optional<double> exp4_difference(const std::vector<double>& xs, Exp build = Exp::glibc_fma,
                                      ExpFunction reference = exp_platform);

// How a lane's cell ended at the last epoch run, in the order the trainer
// tests: a breakdown first, then the stop test, then unchanged weights.
enum class LaneEnd : std::int8_t { running, broken_down, trained, stalled, limit };

// The training state of four cells. Everything a forward pass computes is
// computed anew from the weights each epoch, so this is all a cell carries.
struct Lanes {
  double wsp_ucz[kLanes] = {};
  double beta[kLanes] = {};
  double W[kWeights][kLanes] = {};
  std::int64_t epoka[kLanes] = {};
  // The outputs of the last epoch run, for the results of a lane that ends.
  double Y[kPatterns][kLanes] = {};
};

// Writes the starting weights and a zero epoch count into lane `lane`.
void load_lane(Lanes& lanes, int lane, double wsp_ucz, double beta);

// Runs the trainer's epochs on all four lanes at once, each with exactly the
// arithmetic of epoch(n, exp_function(build)), until a lane ends (or reaches `limit`, which every
// lane must still be below), or `most` (at least 1) have run. Tells in
// `ends` how each lane stands after the last epoch, and leaves that epoch's
// outputs in lanes.Y; the bits of the result are the lanes that ended.
unsigned epochs4(Lanes& lanes, std::int64_t limit, std::int64_t most, LaneEnd (&ends)[kLanes],
                 Exp build = Exp::glibc_fma);

}  // namespace xor_net
