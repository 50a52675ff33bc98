// The eight-lane epoch and exp, for AVX-512 (F and DQ), in glibc's two
// builds: the same operations as vector_avx2.cpp in the same order, in
// registers twice as wide, with several groups of eight cells in flight in
// one loop so that each group's chains of exp and division fill the gaps of
// the others'. This file alone is compiled for these instructions, and it
// defines nothing inline or templated that another file could pick up: only
// what vector_forms.h declares runs them, and only once the processor has
// been asked.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "network/glibc_exp.h"
#include "network/vector.h"
#include "network/vector_forms.h"

namespace xor_net::forms {

namespace {

using namespace glibc;

constexpr int kWidth = 8;
constexpr int kGroups = kAvx512Lanes / kWidth;

// G registers of eight lanes; every operation below is done on each of
// them in turn, so that the groups' independent instructions interleave.
template <int G>
struct Pack {
  __m512d v[G];
};

template <int G, typename F, int... g>
__attribute__((always_inline)) inline Pack<G> each_at(const F& f,
                                                      std::integer_sequence<int, g...> /*at*/) {
  return Pack<G>{{f(g)...}};
}

// The pack whose register g is f(g).
template <int G, typename F>
__attribute__((always_inline)) inline Pack<G> each(const F& f) {
  return each_at<G>(f, std::make_integer_sequence<int, G>{});
}

template <int G>
__attribute__((always_inline)) inline Pack<G> splat(double x) {
  return each<G>([&](int /*g*/) { return _mm512_set1_pd(x); });
}

__m512i splat64(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }

template <int G>
__attribute__((always_inline)) inline Pack<G> add(const Pack<G>& a, const Pack<G>& b) {
  return each<G>([&](int g) { return _mm512_add_pd(a.v[g], b.v[g]); });
}

template <int G>
__attribute__((always_inline)) inline Pack<G> sub(const Pack<G>& a, const Pack<G>& b) {
  return each<G>([&](int g) { return _mm512_sub_pd(a.v[g], b.v[g]); });
}

template <int G>
__attribute__((always_inline)) inline Pack<G> mul(const Pack<G>& a, const Pack<G>& b) {
  return each<G>([&](int g) { return _mm512_mul_pd(a.v[g], b.v[g]); });
}

template <int G>
__attribute__((always_inline)) inline Pack<G> div(const Pack<G>& a, const Pack<G>& b) {
  return each<G>([&](int g) { return _mm512_div_pd(a.v[g], b.v[g]); });
}

// a * b + c in each lane, fused in one rounding where the build fuses it.
template <bool kFused, int G>
__attribute__((always_inline)) inline Pack<G> mul_add(const Pack<G>& a, const Pack<G>& b,
                                                      const Pack<G>& c) {
  return each<G>([&](int g) {
    if constexpr (kFused) {
      return _mm512_fmadd_pd(a.v[g], b.v[g], c.v[g]);
    } else {
      return _mm512_add_pd(_mm512_mul_pd(a.v[g], b.v[g]), c.v[g]);
    }
  });
}

// Lanes whose bit is set in `slow` through the scalar copy of the same
// build; rare, so kept out of line.
template <bool kFused>
__attribute__((noinline, cold)) __m512d off_main_path(__m512d x, __m512d y, __mmask8 slow) {
  alignas(64) double xs[kWidth];
  alignas(64) double ys[kWidth];
  _mm512_store_pd(xs, x);
  _mm512_store_pd(ys, y);
  for (int lane = 0; lane < kWidth; ++lane) {
    if ((slow & (1U << lane)) != 0) {
      ys[lane] = kFused ? exp_glibc_fma(xs[lane]) : exp_glibc_sse2(xs[lane]);
    }
  }
  return _mm512_load_pd(ys);
}

// The table's entries for eight lanes. Each entry's two halves lie side by
// side, so one 16-byte read takes both: lanes 0, 2, 4, 6 go into one
// register and 1, 3, 5, 7 into another, and unpacking them sorts the halves
// into a register each, in lane order. Cheaper than a gather or reading
// each half on its own.
__attribute__((always_inline)) inline void table_read(__m512i ki, __m512d& tail, __m512i& sbits) {
  // Each lane's index is in the low byte of its ki: the eight bytes packed
  // into one integer register in one step, instead of eight moves out of
  // the vector register by the very units the arithmetic needs.
  const auto at = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_cvtepi64_epi8(ki)));
  const auto entry = [&](int lane) {
    const std::uint64_t k = (at >> (8 * lane)) % kTableSize;
    return _mm_loadu_pd(reinterpret_cast<const double*>(&kTable[2 * k]));
  };
  const auto two = [&](int first) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(entry(first)), entry(first + 2), 1);
  };
  const auto four = [&](int first) {
    return _mm512_insertf64x4(_mm512_castpd256_pd512(two(first)), two(first + 4), 1);
  };
  const __m512d even = four(0);
  const __m512d odd = four(1);
  tail = _mm512_unpacklo_pd(even, odd);
  sbits = _mm512_castpd_si512(_mm512_unpackhi_pd(even, odd));
}

// glibc's FMA build (kFused) or its SSE2 build, line for line (see
// glibc_exp.cpp), on G groups of eight lanes. Inlined into every sigmoid: a
// call would spill all the vector registers.
template <bool kFused, int G>
__attribute__((always_inline)) inline Pack<G> exp_lanes(const Pack<G>& x) {
  // Off the main path where |x| < 2^-54 or |x| >= 512 (or not finite): the
  // magnitude's bits less those of 2^-54, unsigned, past the width of the
  // range.
  __mmask8 slow[G];
  unsigned any_slow = 0;
  for (int g = 0; g < G; ++g) {
    const __m512i magnitude =
        _mm512_and_si512(_mm512_castpd_si512(x.v[g]), splat64(0x7fffffffffffffffULL));
    slow[g] =
        _mm512_cmp_epu64_mask(_mm512_sub_epi64(magnitude, splat64(std::uint64_t{kTopSmall} << 52)),
                              splat64(std::uint64_t{kTopLarge - kTopSmall} << 52), _MM_CMPINT_NLT);
    any_slow |= slow[g];
  }
  Pack<G> kd = mul_add<kFused>(splat<G>(kInvLn2N), x, splat<G>(kShift));
  __m512i ki[G];
  for (int g = 0; g < G; ++g) {
    ki[g] = _mm512_castpd_si512(kd.v[g]);
  }
  kd = sub(kd, splat<G>(kShift));
  const Pack<G> r =
      mul_add<kFused>(kd, splat<G>(kNegLn2loN), mul_add<kFused>(kd, splat<G>(kNegLn2hiN), x));
  Pack<G> tail;
  Pack<G> scale;
  for (int g = 0; g < G; ++g) {
    __m512i sbits;
    table_read(ki[g], tail.v[g], sbits);
    sbits = _mm512_add_epi64(sbits, _mm512_slli_epi64(ki[g], 52 - kTableBits));
    scale.v[g] = _mm512_castsi512_pd(sbits);
  }
  const Pack<G> r2 = mul(r, r);
  const Pack<G> tmp = mul_add<kFused>(
      mul(r2, r2), mul_add<kFused>(r, splat<G>(kC5), splat<G>(kC4)),
      mul_add<kFused>(r2, mul_add<kFused>(r, splat<G>(kC3), splat<G>(kC2)), add(tail, r)));
  Pack<G> y = mul_add<kFused>(scale, tmp, scale);
  if (any_slow != 0) {
    for (int g = 0; g < G; ++g) {
      if (slow[g] != 0) {
        y.v[g] = off_main_path<kFused>(x.v[g], y.v[g], slow[g]);
      }
    }
  }
  return y;
}

// 1 / (exp(-beta * s) + 1), as the network's sigmoid forms it.
template <bool kFused, int G>
__attribute__((always_inline)) inline Pack<G> sigmoid(const Pack<G>& minus_beta, const Pack<G>& s) {
  const Pack<G> one = splat<G>(1.0);
  return div(one, add(exp_lanes<kFused>(mul(minus_beta, s)), one));
}

// The training set as load() writes it.
constexpr double kX[kPatterns][kInputs] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
constexpr double kZ[kPatterns] = {0, 1, 1, 0};

template <int G>
struct Cells {
  Pack<G> wsp_ucz;
  Pack<G> beta;
  Pack<G> W[kWeights];
};

// Each group's lanes where the cell broke down, passed the stop test or
// kept its weights (in that order of precedence).
template <int G>
struct Ends {
  __mmask8 broken[G];
  __mmask8 passed[G];
  __mmask8 unchanged[G];
};

// The forward pass of epoch(): U1, U2 and Y for each pattern.
template <bool kFused, int G>
__attribute__((always_inline)) inline void outputs(const Cells<G>& v, Pack<G> (&U1)[kPatterns],
                                                   Pack<G> (&U2)[kPatterns],
                                                   Pack<G> (&Y)[kPatterns]) {
  const Pack<G> minus_beta =
      each<G>([&](int g) { return _mm512_xor_pd(v.beta.v[g], _mm512_set1_pd(-0.0)); });
  // Unrolled, so that the four patterns' chains of exp and division overlap.
#pragma GCC unroll 4
  for (int i = 0; i < kPatterns; ++i) {
    Pack<G> s1 = splat<G>(0.0);
    Pack<G> s2 = splat<G>(0.0);
    for (int j = 0; j < kInputs; ++j) {
      s1 = add(mul(splat<G>(kX[i][j]), v.W[j]), s1);
      s2 = add(mul(splat<G>(kX[i][j]), v.W[3 + j]), s2);
    }
    U1[i] = sigmoid<kFused>(minus_beta, s1);
    U2[i] = sigmoid<kFused>(minus_beta, s2);
    const Pack<G> t = add(mul(U1[i], v.W[6]), mul(U2[i], v.W[7]));
    Y[i] = sigmoid<kFused>(minus_beta, t);
  }
}

// One epoch of epoch()'s arithmetic on G groups of eight cells, its outputs
// left in `Y`.
template <bool kFused, int G>
__attribute__((always_inline)) inline Ends<G> epoch_lanes(Cells<G>& v, Pack<G> (&Y)[kPatterns]) {
  const Pack<G> one = splat<G>(1.0);
  Pack<G> U1[kPatterns];
  Pack<G> U2[kPatterns];
  outputs<kFused>(v, U1, U2, Y);
  const Cells<G> before = v;
  Pack<G> delta[kPatterns];
  Ends<G> e{};
  __mmask8 failing[G] = {};
  for (int i = 0; i < kPatterns; ++i) {
    delta[i] = sub(splat<G>(kZ[i]), Y[i]);
    const Pack<G> square = mul(delta[i], delta[i]);
    for (int g = 0; g < G; ++g) {
      e.broken[g] |= _mm512_cmp_pd_mask(Y[i].v[g], Y[i].v[g], _CMP_UNORD_Q);
      failing[g] |= _mm512_cmp_pd_mask(square.v[g], _mm512_set1_pd(kThreshold), _CMP_GT_OQ);
    }
  }
  // Unrolled too: the corrections' products of each pattern and group are
  // independent, and kept in registers.
#pragma GCC unroll 4
  for (int i = 0; i < kPatterns; ++i) {
    const Pack<G> d1 = mul(delta[i], before.W[6]);
    const Pack<G> d2 = mul(delta[i], before.W[7]);
    const Pack<G> y_slope = sub(one, Y[i]);
    // ... * X * beta * Y * (1 - Y), left to right as the scalar step.
    for (int j = 0; j < kInputs; ++j) {
      const Pack<G> x = splat<G>(kX[i][j]);
      Pack<G> c1 = mul(mul(mul(d1, v.wsp_ucz), v.beta), U1[i]);
      c1 = mul(mul(c1, sub(one, U1[i])), x);
      c1 = mul(mul(mul(c1, v.beta), Y[i]), y_slope);
      v.W[j] = add(c1, v.W[j]);
      Pack<G> c2 = mul(mul(mul(d2, v.wsp_ucz), v.beta), U2[i]);
      c2 = mul(mul(c2, sub(one, U2[i])), x);
      c2 = mul(mul(mul(c2, v.beta), Y[i]), y_slope);
      v.W[3 + j] = add(c2, v.W[3 + j]);
    }
  }
#pragma GCC unroll 4
  for (int i = 0; i < kPatterns; ++i) {
    const Pack<G> common = mul(delta[i], v.wsp_ucz);
    const Pack<G> y_slope = sub(one, Y[i]);
    Pack<G> c6 = mul(mul(common, U1[i]), v.beta);
    c6 = mul(mul(c6, Y[i]), y_slope);
    v.W[6] = add(c6, v.W[6]);
    Pack<G> c7 = mul(mul(common, U2[i]), v.beta);
    c7 = mul(mul(c7, Y[i]), y_slope);
    v.W[7] = add(c7, v.W[7]);
  }
  for (int g = 0; g < G; ++g) {
    e.passed[g] = static_cast<__mmask8>(~failing[g]);
    e.unchanged[g] = 0xff;
    for (int k = 0; k < kWeights; ++k) {
      e.unchanged[g] &= _mm512_cmp_pd_mask(v.W[k].v[g], before.W[k].v[g], _CMP_EQ_OQ);
    }
  }
  return e;
}

template <int G>
bool any_end(const Ends<G>& e) {
  unsigned any = 0;
  for (int g = 0; g < G; ++g) {
    any |= static_cast<unsigned>(e.broken[g] | e.passed[g] | e.unchanged[g]);
  }
  return any != 0;
}

template <bool kFused, int G>
unsigned run_epochs(Lanes& lanes, std::int64_t limit, std::int64_t most, LaneEnd* ends) {
  constexpr int kCells = kWidth * G;
  static_assert(kCells <= kMostLanes && kCells <= 32,
                "the lanes and the bits of the result hold every cell in flight");
  Cells<G> v;
  for (int g = 0; g < G; ++g) {
    const std::ptrdiff_t at = std::ptrdiff_t{kWidth} * g;
    v.wsp_ucz.v[g] = _mm512_loadu_pd(lanes.wsp_ucz + at);
    v.beta.v[g] = _mm512_loadu_pd(lanes.beta + at);
    for (int k = 0; k < kWeights; ++k) {
      v.W[k].v[g] = _mm512_loadu_pd(lanes.W[k] + at);
    }
  }
  std::int64_t furthest = lanes.epoka[0];
  for (int lane = 1; lane < kCells; ++lane) {
    furthest = furthest < lanes.epoka[lane] ? lanes.epoka[lane] : furthest;
  }
  Ends<G> e{};
  Pack<G> Y[kPatterns];
  std::int64_t run = 0;
  do {
    e = epoch_lanes<kFused>(v, Y);
    ++run;
  } while (!any_end(e) && furthest + run < limit && run < most);
  for (int g = 0; g < G; ++g) {
    const std::ptrdiff_t at = std::ptrdiff_t{kWidth} * g;
    for (int k = 0; k < kWeights; ++k) {
      _mm512_storeu_pd(lanes.W[k] + at, v.W[k].v[g]);
    }
    for (int i = 0; i < kPatterns; ++i) {
      _mm512_storeu_pd(lanes.Y[i] + at, Y[i].v[g]);
    }
  }
  unsigned ended = 0;
  for (int lane = 0; lane < kCells; ++lane) {
    lanes.epoka[lane] += run;
    const int g = lane / kWidth;
    const unsigned bit = 1U << (lane % kWidth);
    ends[lane] = (e.broken[g] & bit) != 0      ? LaneEnd::broken_down
                 : (e.passed[g] & bit) != 0    ? LaneEnd::trained
                 : (e.unchanged[g] & bit) != 0 ? LaneEnd::stalled
                 : lanes.epoka[lane] >= limit  ? LaneEnd::limit
                                               : LaneEnd::running;
    if (ends[lane] != LaneEnd::running) {
      ended |= 1U << lane;
    }
  }
  return ended;
}

}  // namespace

void exp_avx512(const double* x, double* y, std::size_t count, Exp build) {
  for (std::size_t i = 0; i + kWidth <= count; i += kWidth) {
    const Pack<1> xs{{_mm512_loadu_pd(x + i)}};
    const Pack<1> ys = build == Exp::glibc_fma ? exp_lanes<true>(xs) : exp_lanes<false>(xs);
    _mm512_storeu_pd(y + i, ys.v[0]);
  }
}

unsigned epochs_avx512(Lanes& lanes, std::int64_t limit, std::int64_t most, LaneEnd* ends,
                       Exp build) {
  return build == Exp::glibc_fma ? run_epochs<true, kGroups>(lanes, limit, most, ends)
                                 : run_epochs<false, kGroups>(lanes, limit, most, ends);
}

}  // namespace xor_net::forms
