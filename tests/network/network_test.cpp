#include "network/network.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "network/fused.h"
#include "network/mingw_exp.h"
#include "run/run.h"

namespace {

using xor_net::Network;

Network started(double wsp_ucz, double beta) {
  Network n;
  n.wsp_ucz = wsp_ucz;
  n.beta = beta;
  xor_net::load(n);
  return n;
}

std::string six_decimals(double v) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.6f", v);
  return text.data();
}

struct EpochFigures {
  double wsp_ucz;
  double beta;
  int epoch;
  std::array<const char*, 4> outputs;
};

void PrintTo(const EpochFigures& f, std::ostream* os) {
  *os << "rate " << f.wsp_ucz << ", beta " << f.beta << ", epoch " << f.epoch;
}

class FiguresFromTheFixedStart : public testing::TestWithParam<EpochFigures> {};

TEST_P(FiguresFromTheFixedStart, PrintToSixDecimals) {
  const EpochFigures& f = GetParam();
  Network n = started(f.wsp_ucz, f.beta);
  for (int e = 0; e < f.epoch; ++e) {
    xor_net::epoch(n);
  }
  EXPECT_EQ(n.epoka, f.epoch);
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    EXPECT_EQ(six_decimals(n.Y[i]), f.outputs[i]) << "pattern " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FiguresFromTheFixedStart,
    testing::Values(EpochFigures{0.5, 1, 1, {"0.343135", "0.738190", "0.738190", "0.306668"}},
                    // The first epoch does not depend on the learning rate.
                    EpochFigures{5, 1, 1, {"0.343135", "0.738190", "0.738190", "0.306668"}},
                    EpochFigures{0.5, 1, 2, {"0.345093", "0.746320", "0.746320", "0.314297"}},
                    EpochFigures{0.5, 2, 1, {"0.388253", "0.922567", "0.922567", "0.032816"}},
                    // Holds only when a hidden-weight correction carries beta twice.
                    EpochFigures{0.5, 2, 2, {"0.381933", "0.923047", "0.923047", "0.033977"}},
                    // Nothing moves with a zero learning rate or a zero beta.
                    EpochFigures{0, 1, 50, {"0.343135", "0.738190", "0.738190", "0.306668"}},
                    EpochFigures{0.5, 0, 50, {"0.500000", "0.500000", "0.500000", "0.500000"}}));

struct WholeRun {
  double wsp_ucz;
  double beta;
  std::int64_t last_epoch;
  std::array<double, 4> rounded;  // the outputs to three decimals
};

void PrintTo(const WholeRun& r, std::ostream* os) {
  *os << "rate " << r.wsp_ucz << ", beta " << r.beta;
}

class RunsToTheEnd : public testing::TestWithParam<WholeRun> {};

TEST_P(RunsToTheEnd, StopAtTheKnownEpoch) {
  const WholeRun& r = GetParam();
  Network n = started(r.wsp_ucz, r.beta);
  while (!xor_net::epoch(n)) {
    ASSERT_LT(n.epoka, 1000000);
  }
  EXPECT_EQ(n.epoka, r.last_epoch);
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    EXPECT_NEAR(n.Y[i], r.rounded[i], 0.0005) << "pattern " << i;
    EXPECT_LE(n.delta[i] * n.delta[i], xor_net::kThreshold);
  }
  EXPECT_FALSE(xor_net::broken_down(n));
}

INSTANTIATE_TEST_SUITE_P(Table, RunsToTheEnd,
                         testing::Values(WholeRun{5, 1, 18384, {0.010, 0.993, 0.993, 0.009}},
                                         WholeRun{0.5, 5, 221, {0.010, 0.995, 0.995, 0.004}}));

TEST(Outputs, ZeroBetaGivesExactlyOneHalfWhateverTheWeights) {
  Network n = started(1, 0);
  n.W = {1e300, -7, 3, 0.25, -1e-300, 9, 1e10, -1e10};
  xor_net::net_inputs(n);
  xor_net::outputs(n);
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    EXPECT_EQ(n.U1[i], 0.5);
    EXPECT_EQ(n.U2[i], 0.5);
    EXPECT_EQ(n.Y[i], 0.5);
  }
}

TEST(Outputs, ExpOverflowAndUnderflowSaturateExactly) {
  Network n = started(1, 1);
  n.S1 = {-1000, 1000, -1e300, 1e300};  // exp gives infinity, then 0
  n.S2 = {1000, -1000, 1e300, -1e300};
  n.W[6] = 1e300;
  n.W[7] = 1e300;
  xor_net::outputs(n);
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    const double low = i % 2 == 0 ? n.U1[i] : n.U2[i];
    const double high = i % 2 == 0 ? n.U2[i] : n.U1[i];
    EXPECT_EQ(low, 0.0) << "pattern " << i;
    EXPECT_EQ(high, 1.0) << "pattern " << i;
    EXPECT_EQ(n.Y[i], 1.0) << "pattern " << i;  // T is 1e300
  }
}

TEST(Training, PatternsOneAndTwoMirrorEachOtherInEveryEpoch) {
  Network n = started(5, 1);
  for (int e = 0; e < 3000; ++e) {
    xor_net::epoch(n);
    ASSERT_EQ(n.Y[1], n.Y[2]) << "epoch " << n.epoka;
    ASSERT_EQ(n.W[0], n.W[1]);
    ASSERT_EQ(n.W[3], n.W[4]);
  }
}

TEST(StopTest, SquaredErrorAtTheThresholdPassesAndJustAboveFails) {
  Network n;
  const double at = 0.01;  // 0.01 * 0.01 is exactly the threshold in doubles
  ASSERT_EQ(at * at, xor_net::kThreshold);
  const double above = std::nextafter(at, 1.0);
  n.delta = {at, -at, 0.0, at};
  EXPECT_TRUE(xor_net::trained(n));
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    Network m = n;
    m.delta[i] = i % 2 == 0 ? above : -above;
    EXPECT_FALSE(xor_net::trained(m)) << "pattern " << i;
  }
}

// The squared error that back-propagation descends.
double squared_error(const Network& start, const std::array<double, xor_net::kWeights>& w) {
  Network n = start;
  n.W = w;
  xor_net::net_inputs(n);
  xor_net::outputs(n);
  double e = 0.0;
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    const double d = n.Z[i] - n.Y[i];
    e += 0.5 * d * d;
  }
  return e;
}

class Corrections : public testing::TestWithParam<double> {};

// Every correction must be one step of gradient descent: -wsp_ucz times the
// derivative of the squared error, measured here by central differences.
TEST_P(Corrections, FollowTheFiniteDifferenceGradient) {
  const double wsp_ucz = 1e-3;
  Network n = started(wsp_ucz, GetParam());
  // A point away from the symmetric start, so that no derivative is zero.
  n.W = {4.0, 5.5, -2.5, 1.0, 2.0, -1.0, 4.0, -6.0};
  const auto before = n.W;
  xor_net::net_inputs(n);
  xor_net::outputs(n);
  xor_net::corrections(n);
  for (int k = 0; k < xor_net::kWeights; ++k) {
    const double h = 1e-6;
    auto up = before;
    auto down = before;
    up[k] += h;
    down[k] -= h;
    const double gradient = (squared_error(n, up) - squared_error(n, down)) / (2 * h);
    ASSERT_GT(std::fabs(gradient), 1e-4) << "weight " << k << " tests nothing";
    const double step = n.W[k] - before[k];
    EXPECT_NEAR(step, -wsp_ucz * gradient, 1e-5 * std::fabs(wsp_ucz * gradient)) << "weight " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Betas, Corrections, testing::Values(1.0, 2.0, 0.7));

TEST(Training, HugeLearningRateBreaksDownInTheThirdEpoch) {
  Network n = started(1e300, 1);
  bool passed = false;
  while (!xor_net::broken_down(n) && n.epoka < 100) {
    passed = xor_net::epoch(n);
  }
  EXPECT_EQ(n.epoka, 3);
  EXPECT_TRUE(passed) << "not-a-number errors slip through the stop test";
}

TEST(Load, LeavesTheParametersAndTheEpochAlone) {
  Network n;
  n.wsp_ucz = 0.25;
  n.beta = 3;
  n.epoka = 7;
  xor_net::load(n);
  EXPECT_EQ(n.wsp_ucz, 0.25);
  EXPECT_EQ(n.beta, 3);
  EXPECT_EQ(n.epoka, 7);
  EXPECT_EQ(n.W[2], -2.0);
  EXPECT_EQ(n.W[7], -6.5);
}

}  // namespace

// Pairs whose stop epoch depends on the last bits of exp: each column is
// what the trainer prints on a machine with that exp (glibc's FMA build,
// its SSE2 build, the 32-bit Windows build's mingw-w64 routine).
struct UnderEachExp {
  double wsp_ucz;
  double beta;
  std::int64_t fma;
  std::int64_t sse2;
  std::int64_t windows;
};

void PrintTo(const UnderEachExp& p, std::ostream* os) {
  *os << "rate " << p.wsp_ucz << ", beta " << p.beta;
}

class StopEpoch : public testing::TestWithParam<UnderEachExp> {};

TEST_P(StopEpoch, UnderEachCopyIsThatMachinesTrainers) {
  const UnderEachExp& p = GetParam();
  const std::pair<xor_net::Exp, std::int64_t> columns[] = {{xor_net::Exp::glibc_fma, p.fma},
                                                           {xor_net::Exp::glibc_sse2, p.sse2},
                                                           {xor_net::Exp::mingw, p.windows}};
  for (const auto& [exp, epochs] : columns) {
    if (!xor_net::exp_built(exp)) {
      continue;  // no x87 unit for mingw-w64's routine
    }
    const xor_run::Outcome outcome = xor_run::train(p.wsp_ucz, p.beta, 1000000, exp);
    EXPECT_EQ(outcome.state, xor_run::State::trained) << static_cast<int>(exp);
    EXPECT_EQ(outcome.epochs, epochs) << "exp " << static_cast<int>(exp);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StopEpoch,
                         testing::Values(UnderEachExp{1.75, 1.5, 23198, 23198, 23205},
                                         UnderEachExp{3, 1.5, 13526, 13259, 13259},
                                         UnderEachExp{5.75, 1.25, 9470, 9470, 56730},
                                         UnderEachExp{2.5, 2, 542924, 23345, 23345},
                                         UnderEachExp{8, 0.875, 15030, 15030, 14968}));

// The copy of mingw-w64's routine runs under the Windows build's control
// word whatever its caller's (loading it only when the caller's differs),
// and gives the caller's back.
TEST(MingwExp, GivesTheSameBitsWhateverTheCallersRounding) {
  if (!xor_net::exp_mingw_built()) {
    GTEST_SKIP() << "no x87 unit for mingw-w64's routine";
  }
  std::mt19937_64 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same every run
  std::uniform_real_distribution<double> near(-40.0, 40.0);
  std::vector<double> xs(100000);
  const auto bits_of = [](double y) {
    std::uint64_t u = 0;
    std::memcpy(&u, &y, sizeof u);
    return u;
  };
  std::vector<std::uint64_t> nearest(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    xs[i] = near(random);
    nearest[i] = bits_of(xor_net::exp_mingw(xs[i]));
  }
  const int before = xor_net::x87_control_word();
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  const int upward = xor_net::x87_control_word();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    differing += bits_of(xor_net::exp_mingw(xs[i])) != nearest[i] ? 1 : 0;
  }
  const int after = xor_net::x87_control_word();
  ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  EXPECT_NE(upward, before);
  EXPECT_EQ(after, upward);
  EXPECT_EQ(differing, 0U);
}

// The steps under the platform's exp, given as a function, are the steps.
TEST(Outputs, UnderThePlatformsExpAreTheTrainers) {
  Network a = started(5, 1);
  Network b = a;
  for (int e = 0; e < 200; ++e) {
    xor_net::epoch(a);
    xor_net::epoch(b, xor_net::exp_platform);
  }
  EXPECT_EQ(a.W, b.W);
  EXPECT_EQ(xor_net::output_at(a, 0.25, 0.75),
            xor_net::output_at(b, 0.25, 0.75, xor_net::exp_platform));
}

// The emulated fused multiply-add (for C libraries whose fma rounds twice)
// against the C library's own, where that is right: random operands, and
// sums that nearly cancel the product, where a second rounding shows.
TEST(FmaEmulated, IsTheCorrectlyRoundedOne) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "needs glibc's correctly rounded fma to compare with";
#endif
  std::mt19937_64 random(7);
  const auto any = [&random](int low, int high) {
    const int exponent = low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    return std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent) *
           ((random() & 1U) != 0 ? -1.0 : 1.0);
  };
  for (int k = 0; k < 4000000; ++k) {
    const double a = any(-100, 100);
    const double b = any(-100, 100);
    const int product = std::ilogb(a * b);
    const double c = k % 3 == 0   ? any(-200, 200)
                     : k % 3 == 1 ? std::nextafter(-a * b, any(-1, 1))
                                  : any(product - 110, product + 5);
    const double emulated = xor_net::fma_emulated(a, b, c);
    const double libm = std::fma(a, b, c);
    ASSERT_TRUE(emulated == libm && std::signbit(emulated) == std::signbit(libm))
        << std::hexfloat << a << " * " << b << " + " << c << ": " << emulated << ", " << libm;
  }
}

// Where c + a * b falls exactly halfway between two doubles, the parts the
// two roundings lost decide which way it goes; random operands almost never
// land there. The product rounds to a power of two, half a unit of c.
TEST(FmaEmulated, BreaksTiesOfTheSumAsTheExactResultSays) {
  struct Case {
    double a, b, c, fma;
  };
  const Case cases[] = {
      {0x1.0000000000001p0, 0x1.fffffffffffffp-54, 1.0, 0x1.0000000000001p0},  // just above
      {0x1.0000000000001p0, 0x1.ffffffffffffep-54, 1.0, 1.0},                  // just below
      {-0x1.0000000000001p0, 0x1.fffffffffffffp-54, -1.0, -0x1.0000000000001p0},
      {0x1.0000000000001p0, -0x1.ffffffffffffep-54, -1.0, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xor_net::fma_emulated(c.a, c.b, c.c), c.fma)
        << std::hexfloat << c.a << " * " << c.b << " + " << c.c;
  }
#if !defined(__GLIBC__)
  GTEST_SKIP() << "needs glibc's correctly rounded fma to compare with";
#endif
  // b near 2^e / a, so that a * b rounds to 2^e or next to it, and c whose
  // last place is worth about twice that: c near 2^53 |a b|, of either sign.
  std::mt19937_64 random(11);
  const auto mantissa = [&random] { return 1.0 + static_cast<double>(random() >> 12) * 0x1p-52; };
  const auto sign = [&random] { return (random() & 1U) != 0 ? -1.0 : 1.0; };
  for (int k = 0; k < 1000000; ++k) {
    const int e = static_cast<int>(random() % 201) - 100;
    const double a_sign = sign();  // drawn apart: operands are read in no fixed order
    const double a = a_sign * mantissa();
    double b = std::ldexp(1.0, e) / a;
    for (std::uint64_t step = random() % 3; step > 0; --step) {
      b = std::nextafter(b, (random() & 1U) != 0 ? 0.0 : 2 * b);
    }
    const int exponent = std::ilogb(a * b) + 52 + static_cast<int>(random() % 3);
    const double c_sign = sign();
    const double c = c_sign * std::ldexp(mantissa(), exponent);
    const double emulated = xor_net::fma_emulated(a, b, c);
    const double libm = std::fma(a, b, c);
    ASSERT_TRUE(emulated == libm && std::signbit(emulated) == std::signbit(libm))
        << std::hexfloat << a << " * " << b << " + " << c << ": " << emulated << ", " << libm;
  }
}
