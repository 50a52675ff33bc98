// The vector path against the scalar one it must equal bit for bit: glibc's
// two exp builds, the four-lane exp, the four-lane epoch and the trainer of
// many cells.
#include "network/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/sweep.h"
#include "network/glibc_exp.h"
#include "os/cpu.h"
#include "run/arithmetics.h"
#include "run/lanes.h"

namespace xor_net {

// A form as the tests' names show it.
void PrintTo(Form form, std::ostream* os) { *os << (form == Form::avx512 ? "avx512" : "avx2"); }

}  // namespace xor_net

namespace {

std::uint64_t bits(double x) {
  std::uint64_t u = 0;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Whether libm runs its FMA build here: the processor has FMA and AVX2 and
// the glibc tunables do not hide them.
bool libm_fused() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const std::string hidden = tunables != nullptr ? tunables : "";
  return xor_os::has_avx2_fma() && hidden.find("-FMA") == std::string::npos &&
         hidden.find("-AVX2") == std::string::npos;
}

bool scalar_forced() {
  const char* forced = std::getenv(xor_run::kScalarVariable);
  return forced != nullptr && *forced != '\0' && std::string(forced) != "0";
}

bool vector_runs_here() { return xor_net::vector_built() && xor_os::has_avx2_fma(); }

// `count` arguments from a fixed seed, half over all the network meets, half
// where its sigmoids spend most of their calls.
std::vector<double> random_arguments(std::mt19937_64& random, std::size_t count) {
  std::uniform_real_distribution<double> wide(-750.0, 750.0);
  std::uniform_real_distribution<double> near(-20.0, 20.0);
  std::vector<double> xs(count);
  for (std::size_t i = 0; i < count; ++i) {
    xs[i] = i % 2 == 0 ? wide(random) : near(random);
  }
  return xs;
}

TEST(GlibcExp, TheCopyOfTheBuildLibmRunsGivesItsBits) {
#if !defined(__GLIBC__) || !defined(__x86_64__)
  GTEST_SKIP() << "glibc on x86-64 only";
#endif
  if (scalar_forced()) {
    GTEST_SKIP() << "nothing new when the sweep's path is forced";
  }
  const auto copy = libm_fused() ? xor_net::exp_glibc_fma : xor_net::exp_glibc_sse2;
  const auto other = libm_fused() ? xor_net::exp_glibc_sse2 : xor_net::exp_glibc_fma;
  std::vector<double> xs = xor_net::exp_check_arguments(0);
  std::mt19937_64 random(1);
  const std::vector<double> more = random_arguments(random, 10000000);
  xs.insert(xs.end(), more.begin(), more.end());
  // The two builds are told apart by these arguments at all. The other build
  // is asked only until it differs once: with libm's FMA build hidden, the
  // FMA copy calls glibc's software fma, which costs the test seconds.
  bool told_apart = false;
  for (const double x : xs) {
    const double expected = std::exp(x);
    ASSERT_EQ(bits(copy(x)), bits(expected)) << "x = " << x;
    told_apart = told_apart || bits(other(x)) != bits(expected);
  }
  EXPECT_TRUE(told_apart);
}

TEST(GlibcExp, SpecialValuesAsGlibcGivesThem) {
  for (const auto copy : {xor_net::exp_glibc_fma, xor_net::exp_glibc_sse2}) {
    EXPECT_EQ(copy(0.0), 1.0);
    EXPECT_EQ(copy(-INFINITY), 0.0);
    EXPECT_EQ(copy(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(copy(NAN)));
    EXPECT_EQ(copy(710.0), INFINITY);
    EXPECT_EQ(copy(-746.0), 0.0);
    EXPECT_EQ(copy(-745.0), 0x1p-1074);
  }
}

// Whether `form` runs here and its exp is the one to compare with libm's.
std::string form_skip(xor_net::Form form) {
  if (!xor_net::vector_built()) {
    return "no vector path in this build";
  }
  if (!(form == xor_net::Form::avx512 ? xor_os::has_avx512() : xor_os::has_avx2_fma())) {
    return std::string("this processor cannot run ") + xor_net::form_name(form) + ": skipped";
  }
  if (!libm_fused() || scalar_forced()) {
    return "libm runs its SSE2 build here, or the sweep's path is forced";
  }
  return "";
}

class VectorExp : public testing::TestWithParam<xor_net::Form> {
 protected:
  void SetUp() override {
    const std::string skip = form_skip(GetParam());
    if (!skip.empty()) {
      GTEST_SKIP() << skip;
    }
  }
};

std::string form_test_name(const testing::TestParamInfo<xor_net::Form>& info) {
  return info.param == xor_net::Form::avx512 ? "avx512" : "avx2";
}

TEST_P(VectorExp, EqualsTheScalarOneOnTheCheckArguments) {
  const auto difference = xor_net::exp_difference(GetParam(), xor_net::exp_check_arguments(100000));
  EXPECT_FALSE(difference.has_value()) << "x = " << *difference;
}

// 10^8 arguments in blocks; about 1 s on one core (the benchmark script runs
// 10^9).
TEST_P(VectorExp, EqualsTheScalarOneOnAHundredMillionArguments) {
  std::mt19937_64 random(2);
  for (int block = 0; block < 100; ++block) {
    const auto difference = xor_net::exp_difference(GetParam(), random_arguments(random, 1000000));
    ASSERT_FALSE(difference.has_value()) << "x = " << *difference;
  }
}

// The SSE2 build's vector form, whatever libm runs, against its scalar copy.
TEST_P(VectorExp, Sse2BuildEqualsItsScalarCopyOnAHundredMillionArguments) {
  const auto difference =
      xor_net::exp_difference(GetParam(), xor_net::exp_check_arguments(100000),
                              xor_net::Exp::glibc_sse2, xor_net::exp_glibc_sse2);
  ASSERT_FALSE(difference.has_value()) << "x = " << *difference;
  std::mt19937_64 random(3);
  for (int block = 0; block < 100; ++block) {
    const auto differs = xor_net::exp_difference(GetParam(), random_arguments(random, 1000000),
                                                 xor_net::Exp::glibc_sse2, xor_net::exp_glibc_sse2);
    ASSERT_FALSE(differs.has_value()) << "x = " << *differs;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VectorExp, testing::ValuesIn(xor_net::kForms), form_test_name);

// Of the three arithmetics, each one a build or machine lacks is said,
// with its column, so that --arytmetyki never drops a column in silence.
TEST(Arithmetics, EachMissingOneIsSaidWithItsColumn) {
  std::vector<std::string> columns;
  for (const xor_run::LabArithmetic& a : xor_run::lab_arithmetics()) {
    columns.emplace_back(a.column);
  }
  const std::vector<std::string>& missing = xor_run::lab_arithmetics_missing();
  EXPECT_EQ(columns.size() + missing.size(), 3U);
  for (const char* column : {"fma", "sse2", "windows"}) {
    const bool said = std::any_of(missing.begin(), missing.end(), [&](const std::string& line) {
      return line.rfind(std::string("bez kolumny ") + column + " (", 0) == 0;
    });
    EXPECT_NE(std::find(columns.begin(), columns.end(), column) != columns.end(), said) << column;
  }
}

// Every copy this build has passes its check; the one equal to libm is the
// build libm runs; glibc's two builds go into vector lanes wherever the
// processor allows, whatever libm runs.
TEST(Arithmetics, AllCopiesPassTheCheckAndLibmsBuildIsNamed) {
#if !defined(__GLIBC__) || !defined(__x86_64__)
  GTEST_SKIP() << "glibc on x86-64 only";
#endif
  EXPECT_TRUE(xor_run::lab_arithmetic_refusals().empty()) << xor_run::lab_arithmetic_refusals()[0];
  ASSERT_EQ(xor_run::lab_arithmetics().size(), 3U);
  const auto here = xor_run::platform_arithmetic();
  ASSERT_TRUE(here.has_value());
  EXPECT_EQ(here->exp, libm_fused() ? xor_net::Exp::glibc_fma : xor_net::Exp::glibc_sse2);
  for (const xor_net::Exp exp : {xor_net::Exp::glibc_fma, xor_net::Exp::glibc_sse2}) {
    EXPECT_EQ(xor_run::path(exp).vector, vector_runs_here() && !scalar_forced())
        << xor_run::path(exp).why;
  }
  EXPECT_FALSE(xor_run::path(xor_net::Exp::mingw).vector);
}

TEST(Path, FollowsTheBuildTheProcessorTheVariableAndTheCheck) {
  const xor_run::Path& path = xor_run::path();
  const bool scalar_asked = scalar_forced() || std::getenv(xor_run::kPathVariable) != nullptr;
  EXPECT_EQ(path.vector, vector_runs_here() && !scalar_asked && libm_fused()) << path.why;
  const std::string start = path.vector ? "wektorowa" : "skalarna";
  EXPECT_EQ(path.why.rfind(start, 0), 0U) << path.why;
  if (vector_runs_here() && !scalar_asked && !libm_fused()) {
    EXPECT_NE(path.why.find("rozni sie"), std::string::npos) << path.why;
  }
  // The fastest form the processor runs, or why it was passed over.
  if (path.vector) {
    EXPECT_EQ(path.form == xor_net::Form::avx512, xor_os::has_avx512()) << path.why;
    EXPECT_EQ(path.why.find("nie AVX-512: procesor nie ma AVX-512") != std::string::npos,
              !xor_os::has_avx512())
        << path.why;
  }
}

// Each form in turn, the way the tests force it.
class VectorEpoch : public testing::TestWithParam<xor_net::Form> {
 protected:
  void SetUp() override {
    if (!xor_run::form_path(GetParam()).vector) {
      GTEST_SKIP() << xor_run::form_path(GetParam()).why;
    }
  }
};

// Long runs side by side for a number of epochs, every lane of the form
// busy: every weight as the scalar epochs leave it, to the bit.
TEST_P(VectorEpoch, WeightsEqualTheScalarStepsEpochByEpoch) {
  // None of them ends before epoch 3000.
  const double pairs[][2] = {
      {0.5, 1},   {5, 1},        {0.25, 3},     {8, 0.125},    {8, 3},       {1, 0.75},
      {1, 2.5},   {1.25, 0.375}, {1.25, 3},     {1.5, 0.875},  {1.5, 2.625}, {1.75, 1.375},
      {2, 0.125}, {2, 2.75},     {2.25, 1.5},   {2.25, 2.375}, {2, 1},       {1.75, 2.25},
      {1, 1.625}, {1.25, 1.25},  {1.25, 2.125}, {1.5, 1.75},   {1.75, 0.5},  {2.25, 0.625},
      {1, 0.125}, {1, 1.25},     {1.25, 0.75},  {1.5, 0.25},   {1.5, 1.25},  {1.75, 1},
      {2, 0.5},   {2, 1.5}};
  const int width = xor_net::lanes_of(GetParam());
  ASSERT_LE(width, static_cast<int>(std::size(pairs)));
  xor_net::Lanes lanes;
  std::vector<xor_net::Network> scalar(static_cast<std::size_t>(width));
  for (int lane = 0; lane < width; ++lane) {
    xor_net::load_lane(lanes, lane, pairs[lane][0], pairs[lane][1]);
    scalar[lane].wsp_ucz = pairs[lane][0];
    scalar[lane].beta = pairs[lane][1];
    xor_net::load(scalar[lane]);
  }
  for (std::int64_t limit = 1; limit <= 3000; limit += limit < 10 ? 1 : 997) {
    xor_net::LaneEnd ends[xor_net::kMostLanes];
    ASSERT_EQ(xor_net::epochs(GetParam(), lanes, limit, limit, ends),
              static_cast<unsigned>((std::uint64_t{1} << width) - 1))
        << "all reach the limit";
    for (int lane = 0; lane < width; ++lane) {
      while (scalar[lane].epoka < limit) {
        xor_net::epoch(scalar[lane]);
      }
      ASSERT_EQ(ends[lane], xor_net::LaneEnd::limit);
      ASSERT_EQ(lanes.epoka[lane], limit);
      for (int k = 0; k < xor_net::kWeights; ++k) {
        ASSERT_EQ(bits(lanes.W[k][lane]), bits(scalar[lane].W[k]))
            << "lane " << lane << ", weight " << k << ", epoch " << limit;
      }
    }
  }
}

struct Cell {
  double wsp_ucz;
  double beta;
};

std::map<std::uint64_t, xor_run::Outcome> in_lanes(xor_net::Form form,
                                                   const std::vector<Cell>& cells,
                                                   std::int64_t limit) {
  std::map<std::uint64_t, xor_run::Outcome> outcomes;
  std::uint64_t given = 0;
  xor_run::train_cells_in_lanes(
      form, xor_net::Exp::platform, limit,
      [&](std::uint64_t& id, xor_run::Pair& pair) {
        if (given == cells.size()) {
          return false;
        }
        id = given;
        pair = {cells[given].wsp_ucz, cells[given].beta};
        ++given;
        return true;
      },
      [&](std::uint64_t id, const xor_run::Outcome& outcome) {
        EXPECT_TRUE(outcomes.emplace(id, outcome).second) << "cell " << id << " twice";
      });
  return outcomes;
}

// Cells of every state and of very different lengths, more than the lanes
// and not a multiple of them, so that lanes are refilled, copied and left
// idle.
TEST_P(VectorEpoch, EveryCellGetsTheScalarRunsOutcome) {
  std::vector<Cell> cells = {{5, 1},     {0.5, 1},   {0, 1},      {1, 0},   {8, 3},
                             {0.25, 3},  {3, 1.5},   {1.75, 1.5}, {2.5, 2}, {5.75, 1.25},
                             {8, 0.875}, {1e300, 1}, {NAN, 1},    {-1, 1},  {40, 40},
                             {0.5, 5},   {1e200, 2}, {0.75, 1},   {6, 2},   {1e9, 1}};
  for (const std::int64_t limit : {0, 1, 2, 50, 30000}) {
    const auto outcomes = in_lanes(GetParam(), cells, limit);
    ASSERT_EQ(outcomes.size(), cells.size());
    for (std::uint64_t id = 0; id < cells.size(); ++id) {
      const xor_run::Outcome scalar = xor_run::train(cells[id].wsp_ucz, cells[id].beta, limit);
      EXPECT_EQ(outcomes.at(id).state, scalar.state)
          << cells[id].wsp_ucz << " / " << cells[id].beta;
      EXPECT_EQ(outcomes.at(id).epochs, scalar.epochs)
          << cells[id].wsp_ucz << " / " << cells[id].beta << ", limit " << limit;
      // The results block of the last epoch.
      EXPECT_EQ(outcomes.at(id).results, scalar.results)
          << cells[id].wsp_ucz << " / " << cells[id].beta << ", limit " << limit;
    }
  }
}

TEST_P(VectorEpoch, TheTrainersStopEpoch) {
  const auto outcomes = in_lanes(GetParam(), {{5, 1}}, 100000);
  EXPECT_EQ(outcomes.at(0).state, xor_run::State::trained);
  EXPECT_EQ(outcomes.at(0).epochs, 18384);
  // Its results block: 0.010, 0.993, 0.993, 0.009.
  EXPECT_EQ(outcomes.at(0).results, (xor_run::Results{10, 993, 993, 9}));
}

// A run far too long to wait for ends soon after the stop is asked for,
// and its cell is not given out as if finished.
TEST_P(VectorEpoch, AStopEndsTheCallAndDropsTheCells) {
  int asked = 0;
  int finished = 0;
  bool given = false;
  const bool all = xor_run::train_cells_in_lanes(
      GetParam(), xor_net::Exp::platform, std::int64_t{1} << 40,
      [&](std::uint64_t& id, xor_run::Pair& pair) {
        id = 0;
        pair = {0.25, 0.125};
        return !std::exchange(given, true);
      },
      [&](std::uint64_t, const xor_run::Outcome&) { ++finished; }, [&] { return ++asked == 3; });
  EXPECT_FALSE(all);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(finished, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, VectorEpoch, testing::ValuesIn(xor_net::kForms), form_test_name);

}  // namespace

namespace {

// The batch trainers under each routine give every cell train()'s outcome
// under it: the pairs whose stop depends on exp's last bits, and cells of
// the other states.
TEST(BatchTrainers, UnderEachExpGiveTrainsOutcomes) {
  const std::vector<double> rates = {3, 8, 0, 1e300};
  const std::vector<double> betas = {1.5, 0.875};
  const xor_grid::Plan plan = xor_grid::Plan::grid(xor_grid::shortest_values(rates),
                                                   xor_grid::shortest_values(betas), 16000);
  std::vector<xor_net::Exp> routines = {xor_net::Exp::platform};
  for (const xor_run::LabArithmetic& a : xor_run::lab_arithmetics()) {
    routines.push_back(a.exp);
  }
  for (const xor_net::Exp exp : routines) {
    std::vector<xor_grid::BatchTrainer> trainers = {xor_grid::one_by_one(exp),
                                                    xor_grid::fastest(exp)};
    for (const xor_net::Form form : xor_net::kForms) {
      if (xor_run::form_path(form, exp).vector) {
        trainers.push_back(xor_grid::in_lanes(exp, form));
      }
    }
    for (const xor_grid::BatchTrainer& trainer : trainers) {
      xor_grid::Batch batch;
      for (std::uint64_t i = 0; i < rates.size() * betas.size(); ++i) {
        batch.indices.push_back(i);
      }
      batch.cells.resize(batch.indices.size());
      const std::atomic<bool> abandon{false};
      ASSERT_TRUE(trainer.train(plan, batch, abandon));
      for (std::size_t k = 0; k < batch.indices.size(); ++k) {
        const double rate = plan.cell_rate(k);
        const double beta = plan.cell_beta(k);
        const xor_run::Outcome expected = xor_run::train(rate, beta, plan.limit(), exp);
        EXPECT_EQ(batch.cells[k].state, expected.state);
        EXPECT_EQ(batch.cells[k].epochs, expected.epochs)
            << rate << " / " << beta << ", exp " << static_cast<int>(exp) << ", width "
            << trainer.width;
        EXPECT_EQ(batch.cells[k].results, expected.results)
            << rate << " / " << beta << ", exp " << static_cast<int>(exp);
      }
    }
  }
}

}  // namespace
