// The four-lane epoch and exp, for AVX2 with FMA, in two builds: glibc's
// FMA build and its SSE2 one. This file alone is
// compiled for those instructions, and it defines nothing inline or
// templated that another file could pick up: only what vector.h declares
// runs them, and only once the processor has been asked.
#include <immintrin.h>

#include "network/glibc_exp.h"
#include "network/vector.h"
#include "network/vector_forms.h"

namespace xor_net {

namespace {

using namespace glibc;

constexpr int kLanes = 4;

__m256d splat(double x) { return _mm256_set1_pd(x); }

__m256i splat64(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }

// a * b + c in each lane, fused in one rounding where the build fuses it.
template <bool kFused>
__attribute__((always_inline)) inline __m256d mul_add(__m256d a, __m256d b, __m256d c) {
  if constexpr (kFused) {
    return _mm256_fmadd_pd(a, b, c);
  } else {
    return _mm256_add_pd(_mm256_mul_pd(a, b), c);
  }
}

// Lanes in `slow` through the scalar copy of the same build; rare, so kept
// out of line.
template <bool kFused>
__attribute__((noinline, cold)) __m256d off_main_path(__m256d x, __m256d y, int slow) {
  alignas(32) double xs[kLanes];
  alignas(32) double ys[kLanes];
  _mm256_store_pd(xs, x);
  _mm256_store_pd(ys, y);
  for (int lane = 0; lane < kLanes; ++lane) {
    if ((slow & (1 << lane)) != 0) {
      ys[lane] = kFused ? exp_glibc_fma(xs[lane]) : exp_glibc_sse2(xs[lane]);
    }
  }
  return _mm256_load_pd(ys);
}

// glibc's FMA build (kFused) or its SSE2 build, line for line (see
// glibc_exp.cpp): the same products, sums and fused multiply-adds in the
// same order, four lanes at a time. Inlined into every sigmoid: a call
// would spill all the vector registers.
template <bool kFused>
__attribute__((always_inline)) inline __m256d exp_lanes(__m256d x) {
  const __m256i abstop =
      _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(x), 52), splat64(0x7ff));
  const __m256i off_path = _mm256_or_si256(_mm256_cmpgt_epi64(splat64(kTopSmall), abstop),
                                           _mm256_cmpgt_epi64(abstop, splat64(kTopLarge - 1)));
  __m256d kd = mul_add<kFused>(splat(kInvLn2N), x, splat(kShift));
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, splat(kShift));
  const __m256d r =
      mul_add<kFused>(kd, splat(kNegLn2loN), mul_add<kFused>(kd, splat(kNegLn2hiN), x));
  const __m256i idx = _mm256_slli_epi64(_mm256_and_si256(ki, splat64(kTableSize - 1)), 1);
  const __m256i top = _mm256_slli_epi64(ki, 52 - kTableBits);
  // The table read lane by lane: faster here than a gather.
  alignas(32) std::uint64_t at[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
  const auto entry = [&](int lane, int half) {
    return static_cast<long long>(kTable[at[lane] + half]);
  };
  const __m256d tail =
      _mm256_castsi256_pd(_mm256_set_epi64x(entry(3, 0), entry(2, 0), entry(1, 0), entry(0, 0)));
  const __m256i sbits =
      _mm256_add_epi64(_mm256_set_epi64x(entry(3, 1), entry(2, 1), entry(1, 1), entry(0, 1)), top);
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d tmp = mul_add<kFused>(
      _mm256_mul_pd(r2, r2), mul_add<kFused>(r, splat(kC5), splat(kC4)),
      mul_add<kFused>(r2, mul_add<kFused>(r, splat(kC3), splat(kC2)), _mm256_add_pd(tail, r)));
  const __m256d scale = _mm256_castsi256_pd(sbits);
  const __m256d y = mul_add<kFused>(scale, tmp, scale);
  const int slow = _mm256_movemask_pd(_mm256_castsi256_pd(off_path));
  return slow == 0 ? y : off_main_path<kFused>(x, y, slow);
}

// 1 / (exp(-beta * s) + 1), as the network's sigmoid forms it.
template <bool kFused>
__attribute__((always_inline)) inline __m256d sigmoid(__m256d minus_beta, __m256d s) {
  const __m256d one = splat(1.0);
  return _mm256_div_pd(one, _mm256_add_pd(exp_lanes<kFused>(_mm256_mul_pd(minus_beta, s)), one));
}

// The training set as load() writes it.
constexpr double kX[kPatterns][kInputs] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
constexpr double kZ[kPatterns] = {0, 1, 1, 0};

struct Vectors {
  __m256d wsp_ucz;
  __m256d beta;
  __m256d W[kWeights];
};

// One epoch of epoch()'s arithmetic on four cells, its outputs copied to
// `outputs`; the result's lanes are all ones where the cell broke down,
// passed the stop test or kept its weights, in that order of precedence.
template <bool kFused>
void epoch_lanes(Vectors& v, __m256d (&outputs)[kPatterns], __m256d& broken, __m256d& passed,
                 __m256d& unchanged) {
  const __m256d one = splat(1.0);
  const __m256d minus_beta = _mm256_xor_pd(v.beta, splat(-0.0));
  __m256d U1[kPatterns];
  __m256d U2[kPatterns];
  __m256d Y[kPatterns];
  // Unrolled, so that the four patterns' chains of exp and division overlap.
#pragma GCC unroll 4
  for (int i = 0; i < kPatterns; ++i) {
    __m256d s1 = _mm256_setzero_pd();
    __m256d s2 = _mm256_setzero_pd();
    for (int j = 0; j < kInputs; ++j) {
      s1 = _mm256_add_pd(_mm256_mul_pd(splat(kX[i][j]), v.W[j]), s1);
      s2 = _mm256_add_pd(_mm256_mul_pd(splat(kX[i][j]), v.W[3 + j]), s2);
    }
    U1[i] = sigmoid<kFused>(minus_beta, s1);
    U2[i] = sigmoid<kFused>(minus_beta, s2);
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(U1[i], v.W[6]), _mm256_mul_pd(U2[i], v.W[7]));
    Y[i] = sigmoid<kFused>(minus_beta, t);
  }
  const __m256d W_before[kWeights] = {v.W[0], v.W[1], v.W[2], v.W[3],
                                      v.W[4], v.W[5], v.W[6], v.W[7]};
  __m256d delta[kPatterns];
  broken = _mm256_setzero_pd();
  __m256d failing = _mm256_setzero_pd();
  for (int i = 0; i < kPatterns; ++i) {
    delta[i] = _mm256_sub_pd(splat(kZ[i]), Y[i]);
    broken = _mm256_or_pd(broken, _mm256_cmp_pd(Y[i], Y[i], _CMP_UNORD_Q));
    failing = _mm256_or_pd(
        failing, _mm256_cmp_pd(_mm256_mul_pd(delta[i], delta[i]), splat(kThreshold), _CMP_GT_OQ));
  }
  for (int i = 0; i < kPatterns; ++i) {
    const __m256d d1 = _mm256_mul_pd(delta[i], W_before[6]);
    const __m256d d2 = _mm256_mul_pd(delta[i], W_before[7]);
    // ... * X * beta * Y * (1 - Y), left to right as the scalar step.
    for (int j = 0; j < kInputs; ++j) {
      const __m256d x = splat(kX[i][j]);
      __m256d c1 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(d1, v.wsp_ucz), v.beta), U1[i]);
      c1 = _mm256_mul_pd(_mm256_mul_pd(c1, _mm256_sub_pd(one, U1[i])), x);
      c1 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(c1, v.beta), Y[i]), _mm256_sub_pd(one, Y[i]));
      v.W[j] = _mm256_add_pd(c1, v.W[j]);
      __m256d c2 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(d2, v.wsp_ucz), v.beta), U2[i]);
      c2 = _mm256_mul_pd(_mm256_mul_pd(c2, _mm256_sub_pd(one, U2[i])), x);
      c2 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(c2, v.beta), Y[i]), _mm256_sub_pd(one, Y[i]));
      v.W[3 + j] = _mm256_add_pd(c2, v.W[3 + j]);
    }
  }
  for (int i = 0; i < kPatterns; ++i) {
    const __m256d common = _mm256_mul_pd(delta[i], v.wsp_ucz);
    __m256d c6 = _mm256_mul_pd(_mm256_mul_pd(common, U1[i]), v.beta);
    c6 = _mm256_mul_pd(_mm256_mul_pd(c6, Y[i]), _mm256_sub_pd(one, Y[i]));
    v.W[6] = _mm256_add_pd(c6, v.W[6]);
    __m256d c7 = _mm256_mul_pd(_mm256_mul_pd(common, U2[i]), v.beta);
    c7 = _mm256_mul_pd(_mm256_mul_pd(c7, Y[i]), _mm256_sub_pd(one, Y[i]));
    v.W[7] = _mm256_add_pd(c7, v.W[7]);
  }
  for (int i = 0; i < kPatterns; ++i) {
    outputs[i] = Y[i];
  }
  passed = _mm256_xor_pd(failing, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)));
  unchanged = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  for (int k = 0; k < kWeights; ++k) {
    unchanged = _mm256_and_pd(unchanged, _mm256_cmp_pd(v.W[k], W_before[k], _CMP_EQ_OQ));
  }
}

}  // namespace

bool vector_built() { return true; }

bool vector_form(Exp build) { return build == Exp::glibc_fma || build == Exp::glibc_sse2; }

namespace forms {

void exp_avx2(const double* x, double* y, std::size_t count, Exp build) {
  for (std::size_t i = 0; i + kLanes <= count; i += kLanes) {
    const __m256d xs = _mm256_loadu_pd(x + i);
    _mm256_storeu_pd(y + i, build == Exp::glibc_fma ? exp_lanes<true>(xs) : exp_lanes<false>(xs));
  }
}

unsigned epochs_avx2(Lanes& lanes, std::int64_t limit, std::int64_t most, LaneEnd* ends,
                     Exp build) {
  Vectors v{_mm256_loadu_pd(lanes.wsp_ucz), _mm256_loadu_pd(lanes.beta), {}};
  for (int k = 0; k < kWeights; ++k) {
    v.W[k] = _mm256_loadu_pd(lanes.W[k]);
  }
  std::int64_t furthest = lanes.epoka[0];
  for (int lane = 1; lane < kLanes; ++lane) {
    furthest = furthest < lanes.epoka[lane] ? lanes.epoka[lane] : furthest;
  }
  __m256d Y[kPatterns];
  __m256d broken;
  __m256d passed;
  __m256d unchanged;
  std::int64_t run = 0;
  const auto one_epoch = build == Exp::glibc_fma ? epoch_lanes<true> : epoch_lanes<false>;
  do {
    one_epoch(v, Y, broken, passed, unchanged);
    ++run;
  } while (_mm256_movemask_pd(_mm256_or_pd(_mm256_or_pd(broken, passed), unchanged)) == 0 &&
           furthest + run < limit && run < most);
  for (int k = 0; k < kWeights; ++k) {
    _mm256_storeu_pd(lanes.W[k], v.W[k]);
  }
  for (int i = 0; i < kPatterns; ++i) {
    _mm256_storeu_pd(lanes.Y[i], Y[i]);
  }
  const int broken_bits = _mm256_movemask_pd(broken);
  const int passed_bits = _mm256_movemask_pd(passed);
  const int unchanged_bits = _mm256_movemask_pd(unchanged);
  unsigned ended = 0;
  for (int lane = 0; lane < kLanes; ++lane) {
    lanes.epoka[lane] += run;
    const int bit = 1 << lane;
    ends[lane] = (broken_bits & bit) != 0      ? LaneEnd::broken_down
                 : (passed_bits & bit) != 0    ? LaneEnd::trained
                 : (unchanged_bits & bit) != 0 ? LaneEnd::stalled
                 : lanes.epoka[lane] >= limit  ? LaneEnd::limit
                                               : LaneEnd::running;
    if (ends[lane] != LaneEnd::running) {
      ended |= 1U << lane;
    }
  }
  return ended;
}

}  // namespace forms

}  // namespace xor_net
