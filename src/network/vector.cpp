#include "network/vector.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "network/glibc_exp.h"
#include "network/vector_forms.h"

namespace xor_net {

int lanes_of(Form form) { return form == Form::avx512 ? forms::kAvx512Lanes : 4; }

const char* form_name(Form form) { return form == Form::avx512 ? "AVX-512" : "AVX2 + FMA"; }

void exp_in_lanes(Form form, const double* x, double* y, std::size_t count, Exp build) {
  assert(vector_built() && vector_form(build));
  assert(count % kExpBlock == 0);
  if (form == Form::avx512) {
    forms::exp_avx512(x, y, count, build);
  } else {
    forms::exp_avx2(x, y, count, build);
  }
}

unsigned epochs(Form form, Lanes& lanes, std::int64_t limit, std::int64_t most,
                LaneEnd (&ends)[kMostLanes], Exp build) {
  assert(vector_built() && vector_form(build));
  assert(most >= 1);
  // A lane at its limit has ended; its next epoch would run past it.
  for (int lane = 0; lane < lanes_of(form); ++lane) {
    assert(lanes.epoka[lane] < limit);
  }
  return form == Form::avx512 ? forms::epochs_avx512(lanes, limit, most, ends, build)
                              : forms::epochs_avx2(lanes, limit, most, ends, build);
}

void load_lane(Lanes& lanes, int lane, double wsp_ucz, double beta) {
  assert(lane >= 0 && lane < kMostLanes);
  Network n;
  load(n);
  lanes.wsp_ucz[lane] = wsp_ucz;
  lanes.beta[lane] = beta;
  for (int k = 0; k < kWeights; ++k) {
    lanes.W[k][lane] = n.W[k];
  }
  lanes.epoka[lane] = 0;
}

std::vector<double> exp_check_arguments(std::size_t random_count) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> xs = {
      0.0, -0.0, 1.0, -1.0, kInf, -kInf, kNan, -kNan, std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(),
      // Overflow, the last normal and the last subnormal result.
      709.782712893384, 709.7827128933841, -708.3964185322641, -708.396418532264,
      -745.1332191019411, -745.1332191019412, -744.44, -740.0};
  // Both sides of every edge of the main path: 2^-54, 512 and 1024.
  for (const double edge : {0x1p-54, 512.0, 1024.0}) {
    for (const double sign : {1.0, -1.0}) {
      const double x = sign * edge;
      xs.insert(xs.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 2 * x)});
    }
  }
  // Each table entry's middle and the points where k/N rounds to the next
  // entry, over the range the network meets.
  const double step = -glibc::kNegLn2hiN;
  for (int k = -96000; k <= 96000; k += 7) {
    const double middle = k * step;
    const double boundary = (k + 0.5) * step;
    xs.insert(xs.end(),
              {middle, boundary, std::nextafter(boundary, -kInf), std::nextafter(boundary, kInf)});
  }
  std::mt19937_64 random(20261222);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same every run
  std::uniform_real_distribution<double> wide(-750.0, 750.0);
  std::uniform_real_distribution<double> near(-40.0, 40.0);
  for (std::size_t i = 0; i < random_count; ++i) {
    xs.push_back(i % 2 == 0 ? wide(random) : near(random));
  }
  while (xs.size() % kExpBlock != 0) {
    xs.push_back(0.5);
  }
  return xs;
}

namespace {

std::uint64_t bits(double x) {
  std::uint64_t u = 0;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

}  // namespace

std::optional<double> exp_difference(Form form, const std::vector<double>& xs, Exp build,
                                     ExpFunction reference) {
  std::vector<double> ys(xs.size());
  exp_in_lanes(form, xs.data(), ys.data(), xs.size(), build);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (bits(ys[i]) != bits(reference(xs[i]))) {
      return xs[i];
    }
  }
  return std::nullopt;
}

}  // namespace xor_net
