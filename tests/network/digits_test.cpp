// Pairs that stop at different epochs on Linux and on Windows, because glibc's
// exp and mingw-w64's exp round a few arguments differently and these runs
// sit on the edge where one last bit changes the whole run. Each program
// must stop where its own platform's trainer does; a change of compiler,
// flags or C runtime that moves any of these epochs is noticed here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "run_program.h"

namespace {

struct Divergent {
  const char* rate;
  const char* beta;
  std::int64_t glibc;  // Linux, x86-64 and AArch64
  std::int64_t mingw;  // the mingw-w64 build, on Windows or under Wine
};

void PrintTo(const Divergent& d, std::ostream* os) { *os << d.rate << "/" << d.beta; }

// What a program printed, with CR LF read as LF, and which C runtime it
// runs on: only a Windows build ends its lines with CR LF.
struct Printed {
  std::string text;
  bool windows = false;
};

// At most `bytes` of it are kept: a build that never stops ends there.
Printed printed_by(const std::string& typed, const std::string& command, std::int64_t bytes,
                   const std::string& vars) {
  const std::string raw = "digits_" + std::to_string(getpid()) + ".raw";
  const Result r = run_shell(typed,
                             command + " < \"$IN\" 2> \"$ERR\" | head -c " + std::to_string(bytes) +
                                 " > \"$RAW\"; cat \"$RAW\" > \"$OUT\"",
                             vars + " RAW='" + raw + "'");
  std::ifstream file(raw, std::ios::binary);
  std::ostringstream kept;
  kept << file.rdbuf();
  std::remove(raw.c_str());
  EXPECT_EQ(r.err, "") << command;
  return {r.out, kept.str().find("\r\n") != std::string::npos};
}

std::int64_t expected(const Divergent& d, const Printed& p) {
  return p.windows ? d.mingw : d.glibc;
}

// Twice the longer of the two runs: room for the whole transcript.
std::int64_t epochs_allowed(const Divergent& d) { return 2 * std::max(d.glibc, d.mingw); }

class Divergence : public testing::TestWithParam<Divergent> {};

TEST_P(Divergence, TrainerStopsAtItsPlatformsEpoch) {
  const Divergent& d = GetParam();
  // A report of an epoch is under 80 bytes.
  const Printed p = printed_by(std::string(d.rate) + "\n" + d.beta + "\n", "$TRAINER",
                               80 * epochs_allowed(d), "");
  const std::string stop = "\nWyniki:\nepoka: " + std::to_string(expected(d, p)) + " \n";
  EXPECT_NE(p.text.find("SIEC NAUCZONA -> KONIEC!\n" + stop), std::string::npos)
      << (p.windows ? "mingw-w64" : "glibc") << " build; its end: "
      << p.text.substr(p.text.size() - std::min<std::size_t>(200, p.text.size()));
}

#ifdef XOR_SWEEP_PATH
TEST_P(Divergence, SweepStopsAtItsPlatformsEpoch) {
  const Divergent& d = GetParam();
  const Printed p = printed_by("",
                               std::string("$SWEEP --csv --uczenie ") + d.rate + " --beta " +
                                   d.beta + " --limit-epok " + std::to_string(epochs_allowed(d)),
                               1000, "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
  EXPECT_EQ(p.text, std::string("wsp_ucz,beta,epoki,stan\n") + d.rate + "," + d.beta + "," +
                        std::to_string(expected(d, p)) + ",nauczona\n")
      << (p.windows ? "mingw-w64" : "glibc") << " build";
}

// A sweep built elsewhere with glibc (another architecture, compiler or
// flags) gives this build's table to the last cell.
TEST(SameExp, SweepGivesTheCsvOfTheSweepBuiltHere) {
  const std::string grid =
      " --csv --uczenie 1:8:1 --beta 0.5:1.5:0.25 --limit-epok 40000 --watki 4";
  const Printed here = printed_by("", std::string(XOR_SWEEP_PATH) + grid, 100000, "");
  const Printed p = printed_by("", "$SWEEP" + grid, 100000,
                               "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
  if (p.windows) {
    GTEST_SKIP() << "a mingw-w64 build: its cells on the edge differ (see Divergence)";
  }
  EXPECT_NE(here.text.find("\n5,1,18384,nauczona\n"), std::string::npos) << here.text;
  EXPECT_EQ(p.text, here.text);
}
#endif

// Measured on the grid of learning rates 0.25:8:0.25 and betas 0.125:3:0.125.
// These three stop at the same epoch whichever of its two exp routines glibc
// picks on x86-64 (with or without FMA), so they hold on any CPU.
INSTANTIATE_TEST_SUITE_P(Table, Divergence,
                         testing::Values(Divergent{"1.75", "1.5", 23198, 23205},
                                         Divergent{"5.75", "1.25", 9470, 56730},
                                         Divergent{"8", "0.875", 15030, 14968}));

}  // namespace
