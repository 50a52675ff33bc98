// The sweep on big grids, run as a user would: the PNG map, the
// memory they take.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string kSweepVar = "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'";

// Several whole sweeps of some seconds each, one after another.
Result shell(const std::string& script) {
  return run_shell("", script, kSweepVar, Bounds{std::uint64_t{4} << 20, 120});
}

// The largest memory a sweep takes, by the system's own count.
long peak_kilobytes(const std::vector<std::string>& args) {
  const std::string sweep = program("XOR_SWEEP", XOR_SWEEP_PATH);
  std::vector<char*> argv = argv_of(sweep, args);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

// The programs are sanitized (XOR_SANITIZED_*: this test program itself is
// compiled plain).
#if defined(XOR_SANITIZED_ADDRESS) || defined(XOR_SANITIZED_THREAD)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// 2048 x 2048 cells: holding them all would take 64 MB, their CSV 90 MB.
TEST(Memory, OfALargeGridStaysBounded) {
  if (kSanitized) {
    GTEST_SKIP() << "sanitizers' own memory hides the sweep's";
  }
  const long csv =
      peak_kilobytes({"--uczenie", "1:2048:1", "--beta", "1:2048:1", "--limit-epok", "1", "--csv"});
  EXPECT_GT(csv, 0);
  EXPECT_LT(csv, 24 * 1024) << "kB";
  // Going on from a state file of the whole grid passes every cell on as
  // known: the same bound, though the file holds them all.
  const std::string state = "memory_" + std::to_string(getpid()) + ".st";
  const std::vector<std::string> stated = {
      "--uczenie", "1:2048:1", "--beta", "1:2048:1", "--limit-epok", "1", "--csv", "--stan", state};
  const long fresh = peak_kilobytes(stated);
  const long resumed = peak_kilobytes(stated);
  std::remove(state.c_str());
  EXPECT_GT(fresh, 0);
  EXPECT_LT(fresh, 24 * 1024) << "kB";
  EXPECT_GT(resumed, 0);
  EXPECT_LT(resumed, 24 * 1024) << "kB";
  // The map keeps eight bytes a cell and the picture three a pixel; the
  // heatmap embeds the same picture, drawn from the same map.
  const std::string picture = "memory_" + std::to_string(getpid()) + ".svg";
  const std::string raster = "memory_" + std::to_string(getpid()) + ".png";
  const long map = peak_kilobytes({"--uczenie", "1:2048:1", "--beta", "1:2048:1", "--limit-epok",
                                   "1", "--png", raster, "--svg", picture});
  std::remove(picture.c_str());
  std::remove(raster.c_str());
  EXPECT_GT(map, 0);
  EXPECT_LT(map, 80 * 1024) << "kB";
}

TEST(Summary, ReplacesATableTooWideForATerminal) {
  const Result r = shell("$SWEEP --uczenie 0 --beta 0:50:1 --limit-epok 100 > \"$OUT\"");
  EXPECT_EQ(r.out.find("wsp_ucz \\ beta"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Siatka 1 x 51 = 51 komorek, limit 100 epok"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nauczona:          0 komorek\nlimit:             0 komorek\nnan:           "
                       "    0 komorek\nzastoj:           51 komorek\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("--csv"), std::string::npos) << r.out;
}

struct BigCall {
  const char* args;
  const char* says;
};

void PrintTo(const BigCall& c, std::ostream* os) { *os << c.args; }

class RefusedPictures : public testing::TestWithParam<BigCall> {};

// Refused before any work is done.
TEST_P(RefusedPictures, SayWhy) {
  const BigCall& c = GetParam();
  const Result r = shell(std::string("$SWEEP ") + c.args + " > \"$OUT\" 2> \"$ERR\"");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPictures,
    testing::Values(BigCall{"--uczenie 1:4097:1 --beta 1:4096:1 --png x.png", "4096 x 4097"},
                    BigCall{"--uczenie 1:64:1 --beta 1:65:1 --png x.png --skala 64", "zmniejsz"},
                    BigCall{"--uczenie 1 --beta 1 --png x.png --skala 0", "--skala"},
                    BigCall{"--uczenie 1 --beta 1 --png x.png --skala 65", "--skala"},
                    BigCall{"--uczenie 1 --beta 1 --skala 2", "--png"}));

struct BigPicture {
  const char* args;
  const char* shows;  // in the SVG
};

void PrintTo(const BigPicture& p, std::ostream* os) { *os << p.args; }

class BigPictures : public testing::TestWithParam<BigPicture> {};

// Grids too big for vector cells get their raster embedded in a valid,
// small document.
TEST_P(BigPictures, EmbedTheRaster) {
  const BigPicture& p = GetParam();
  const Result r = shell(std::string("$SWEEP --limit-epok 1 ") + p.args +
                         " --svg \"$IN.svg\" > /dev/null 2> \"$ERR\"\n"
                         "echo \"status $?\" > \"$OUT\"\n"
                         "xmllint --noout \"$IN.svg\" >> \"$OUT\" 2>&1 && echo valid >> \"$OUT\"\n"
                         "grep -c 'data:image/png;base64,' \"$IN.svg\" >> \"$OUT\"\n"
                         "grep -o '" +
                         p.shows +
                         "' \"$IN.svg\" >> \"$OUT\"\n"
                         "[ \"$(wc -c < \"$IN.svg\")\" -lt 100000 ] && echo small >> \"$OUT\"\n"
                         "rm -f \"$IN\".*");
  EXPECT_EQ(r.out, std::string("status 0\nvalid\n1\n") + p.shows + "\nsmall\n") << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BigPictures,
    testing::Values(BigPicture{"--uczenie 1:257:1 --beta 1:256:1",
                               "L: nie nauczona w ciągu 1 epoki"},
                    BigPicture{"--uczenie 1:5000:1 --beta 1", "piksel: 2 × 1 komórek"},
                    BigPicture{"--uczenie 1:400:1 --beta 1:400:1 --png \"$IN.png\"",
                               "image-rendering:pixelated"}));

}  // namespace
