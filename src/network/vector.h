// The epoch of many cells at once, one in each lane of a vector of doubles,
// and the exp over such vectors it runs on, in the two builds of glibc's exp
// (see glibc_exp.h), each bit for bit the scalar copy of that build. Two
// forms: eight lanes in AVX-512 registers, four groups of them in flight, and
// four lanes in AVX2 ones. Built for x86-64 with glibc; every other build
// has only stand-ins that are never to be called, as vector_built() says.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "network/network.h"

namespace xor_net {

// The vector forms are listed fastest first.
enum class Form : std::int8_t { avx512, avx2 };
constexpr Form kForms[] = {Form::avx512, Form::avx2};

// No form trains more cells than this at once.
constexpr int kMostLanes = 32;
// exp_in_lanes() takes its values in blocks of this many.
constexpr int kExpBlock = 8;

// Tells how many cells a form trains at once: 32 (four groups of eight) or 4.
int lanes_of(Form form);
// Names the form for messages, e.g. "AVX-512".
const char* form_name(Form form);

// Tells whether this build has the vector code; a form may still be run only
// where the processor has its instructions (see os/cpu.h).
bool vector_built();

// Holds for the routines with a vector form: Exp::glibc_fma, Exp::glibc_sse2.
bool vector_form(Exp build);

// y[i] = exp(x[i]) for i below `count`, a multiple of kExpBlock: the build
// of glibc's exp `build` (one with a vector form) in the lanes of `form`,
// arguments off its main path (|x| below 2^-54 or from 512 up, not finite)
// through the scalar copy of that build.
void exp_in_lanes(Form form, const double* x, double* y, std::size_t count,
                  Exp build = Exp::glibc_fma);

// The arguments the vector exp is checked on before it is trusted: special
// values, both sides of every edge of its main path, the table's entries
// and the points between them over the range the network meets, and
// `random_count` random ones from a fixed seed; a multiple of kExpBlock.
std::vector<double> exp_check_arguments(std::size_t random_count);

// The first of `xs` (a multiple of kExpBlock long) whose exp_in_lanes of
// `form` and `build` differs in any bit from `reference`, if there is one.
std::optional<double> exp_difference(Form form, const std::vector<double>& xs,
                                     Exp build = Exp::glibc_fma,
                                     ExpFunction reference = exp_platform);

// Tells how a lane's cell ended at the last epoch run, in the order the
// trainer tests: a breakdown first, then the stop test, then unchanged weights.
enum class LaneEnd : std::int8_t { running, broken_down, trained, stalled, limit };

// The training state of the cells in flight, a form using the first
// lanes_of(form). Everything a forward pass computes is computed anew from
// the weights each epoch, so this is all a cell carries.
struct Lanes {
  double wsp_ucz[kMostLanes] = {};
  double beta[kMostLanes] = {};
  double W[kWeights][kMostLanes] = {};
  std::int64_t epoka[kMostLanes] = {};
  // The outputs of the last epoch run, for the results of a lane that ends.
  double Y[kPatterns][kMostLanes] = {};
};

// Writes the starting weights and a zero epoch count into lane `lane`.
void load_lane(Lanes& lanes, int lane, double wsp_ucz, double beta);

// Runs the trainer's epochs on the lanes of `form` at once, each with
// exactly the arithmetic of epoch(n, exp_function(build)), until a lane ends
// (or reaches `limit`, which every lane must still be below), or `most` (at
// least 1) have run. Tells in `ends` how each lane stands after the last
// epoch, and leaves that epoch's outputs in lanes.Y; the bits of the result
// are the lanes that ended.
unsigned epochs(Form form, Lanes& lanes, std::int64_t limit, std::int64_t most,
                LaneEnd (&ends)[kMostLanes], Exp build = Exp::glibc_fma);

}  // namespace xor_net
