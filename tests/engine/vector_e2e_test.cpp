// The sweep on every path, each forced in turn: the very same bytes in every
// output, and the trainer's own stop epochs; --version names the path.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>

#include "run/lanes.h"
#include "run_program.h"

namespace {

std::string sweep_command() { return program("XOR_SWEEP", XOR_SWEEP_PATH); }

// The paths, each forced in turn: each vector form by name (the scalar path
// where the machine cannot run it), then the scalar one.
const char* const kForced[] = {"XOR_SCIEZKA=avx512 ", "XOR_SCIEZKA=avx2 ", "XOR_SKALARNIE=1 "};

// The sweep's output under the environment `forced`.
Result sweep(const std::string& args, const std::string& forced, const Bounds& bounds = Bounds{}) {
  return run_shell("", forced + "$SWEEP --watki 4 " + args + " > \"$OUT\" 2> \"$ERR\"",
                   "SWEEP='" + sweep_command() + "'", bounds);
}

struct Grid {
  const char* name;
  const char* args;
  double seconds;
};

void PrintTo(const Grid& g, std::ostream* os) { *os << g.name; }

class EveryPath : public testing::TestWithParam<Grid> {};

TEST_P(EveryPath, WritesTheSameBytes) {
  const Grid& g = GetParam();
  const Bounds bounds{std::uint64_t{64} << 20, g.seconds};
  const Result scalar = sweep(g.args, kForced[std::size(kForced) - 1], bounds);
  ASSERT_EQ(scalar.status, 0) << scalar.err;
  for (const std::string forced : kForced) {
    const Result vector =
        forced == kForced[std::size(kForced) - 1] ? scalar : sweep(g.args, forced, bounds);
    ASSERT_EQ(vector.status, 0) << forced << vector.err;
    EXPECT_TRUE(vector.out == scalar.out) << forced << vector.out.substr(0, 400) << "\n---\n"
                                          << scalar.out.substr(0, 400);
  }
  for (const char* state : {",nauczona\n", ",limit\n", ",nan\n", ",zastoj\n"}) {
    if (std::string(g.name) == "all four states, 78 x 64") {
      EXPECT_NE(scalar.out.find(state), std::string::npos) << state;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, EveryPath,
    testing::Values(
        Grid{"768 pairs", "--uczenie 0.25:8:0.25 --beta 0.125:3:0.125 --limit-epok 100000 --csv",
             60},
        // Moderate rates run to the limit or train, the large ones stall,
        // the huge ones break down; in lanes refilled with cells of every
        // other state.
        Grid{"all four states, 78 x 64",
             "--uczenie 1:16:1,1e8:2.48e10:8e8,1e200:2.48e202:8e200 --beta 0.08:5.12:0.08 "
             "--limit-epok 20000 --csv",
             60},
        Grid{"the trainer's transcript pairs",
             "--uczenie 0,0.5,5,1e300 --beta 0.0,1,5 --limit-epok 100000 --csv", 30},
        // The table of the text report, from the same cells.
        Grid{"a report", "--uczenie 0.5:8:0.5 --beta 0.5:3:0.5 --limit-epok 30000", 30}),
    [](const testing::TestParamInfo<Grid>& info) {
      std::string name;
      for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      }
      return name;
    });

struct Stop {
  const char* rate;
  const char* beta;
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.rate << "/" << s.beta; }

class TrainersEpoch : public testing::TestWithParam<Stop> {};

// The stop epoch the trainer prints is the epoch the vector sweep gives.
TEST_P(TrainersEpoch, IsTheSweeps) {
  const Stop& s = GetParam();
  const Result run = run_shell(std::string(s.rate) + "\n" + s.beta + "\n",
                               "$TRAINER < \"$IN\" > \"$OUT\" 2> \"$ERR\"", "",
                               Bounds{std::uint64_t{16} << 20, 30});
  const std::string mark = "\nWyniki:\nepoka: ";
  const std::size_t at = run.out.rfind(mark);
  ASSERT_NE(at, std::string::npos) << run.err;
  const std::string epoch =
      run.out.substr(at + mark.size(), run.out.find(' ', at + mark.size()) - at - mark.size());
  for (const char* forced : kForced) {
    const Result swept = sweep(
        std::string("--uczenie ") + s.rate + " --beta " + s.beta + " --limit-epok 1000000 --csv",
        forced);
    EXPECT_NE(swept.out.find("," + epoch + ",nauczona\n"), std::string::npos)
        << forced << "trainer " << epoch << ", sweep " << swept.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TrainersEpoch,
                         testing::Values(Stop{"5", "1"}, Stop{"0.5", "5"}, Stop{"3", "1.5"},
                                         Stop{"1.75", "1.5"}, Stop{"5.75", "1.25"},
                                         Stop{"8", "0.875"}, Stop{"0.25", "3"}));

TEST(Version, NamesThePathAndWhy) {
  const Result here = sweep("--version", "");
  EXPECT_NE(here.out.find(xor_run::path().why), std::string::npos) << here.out;
  const struct {
    const char* forced;
    const char* said;  // where the path is vector, else any scalar reason
  } cases[] = {
      {"XOR_SKALARNIE=1 ", "sciezka: skalarna: wymuszona zmienna XOR_SKALARNIE"},
      {"XOR_SCIEZKA=skalarna ", "sciezka: skalarna: wymuszona zmienna XOR_SCIEZKA"},
      {"XOR_SCIEZKA=avx512 ", "sciezka: wektorowa (AVX-512"},
      {"XOR_SCIEZKA=avx2 ", "sciezka: wektorowa (AVX2 + FMA"},
      {"XOR_SCIEZKA=avx ", "sciezka: skalarna: zmienna XOR_SCIEZKA ma nieznana wartosc \"avx\""},
  };
  for (const auto& c : cases) {
    const Result forced = sweep("--version", c.forced);
    ASSERT_EQ(forced.status, 0) << forced.err;
    const bool said = forced.out.find(c.said) != std::string::npos;
    EXPECT_TRUE(said || forced.out.find("sciezka: skalarna: ") != std::string::npos)
        << c.forced << forced.out;
    if (said && std::string(c.said).find("wektorowa") != std::string::npos) {
      EXPECT_NE(forced.out.find("(wymuszona zmienna XOR_SCIEZKA)"), std::string::npos)
          << forced.out;
    }
  }
}

}  // namespace
