// The sweep across the ranks of an MPI job on this one machine, against the
// same program run alone (the threaded sweep): the same bytes, whatever the
// ranks and threads; a job killed midway goes on from its state file.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "run_program.h"

namespace {

// $SWEEP the program, $MPI the launcher with its own options; as root
// OpenMPI wants to be told that this is meant.
const std::string kVars = "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "' MPI='" +
                          XOR_MPIRUN +
                          "' OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1" +
                          "\nexport OMPI_ALLOW_RUN_AS_ROOT OMPI_ALLOW_RUN_AS_ROOT_CONFIRM";

Result shell(const std::string& script, double seconds = 60) {
  Bounds bounds;
  // OpenMPI's ranks share memory through files of several megabytes each.
  bounds.bytes = std::uint64_t{64} << 20;
  bounds.seconds = seconds;
  return run_shell("", kStateCells + script, kVars, bounds);
}

// A number said on standard error after `label`, or -1.
std::int64_t said(const std::string& err, const std::string& label) {
  const std::size_t at = err.find(label);
  if (at == std::string::npos) {
    return -1;
  }
  std::istringstream in(err.substr(at + label.size()));
  std::int64_t n = -1;
  in >> n;
  return n;
}

struct Job {
  const char* name;
  const char* args;  // the grid and what is written; $IN.* are its files
  int ranks;
  const char* threads;  // each rank's, "" for all of each machine's cores
  std::int64_t cells;
  // Cells trained by each rank, when the first round hands out every one.
  const char* shared;
};

void PrintTo(const Job& j, std::ostream* os) { *os << j.name; }

class AcrossRanks : public testing::TestWithParam<Job> {};

// Standard output and every file written are those of the threaded sweep,
// and every cell was trained once, by one rank or another.
TEST_P(AcrossRanks, WritesWhatTheThreadedSweepWrites) {
  const Job& j = GetParam();
  const std::string threads = *j.threads != 0 ? std::string(" --watki ") + j.threads : "";
  const std::string files =
      "for f in \"$IN\".svg \"$IN\".png; do [ ! -e \"$f\" ] || mv \"$f\" "
      "\"$f.$1\"; done\n";
  const Result r = shell(std::string("set -- alone\n$SWEEP ") + j.args + threads +
                         " > \"$IN.alone\" 2> \"$IN.err\"\n" + files + "set -- job\n$MPI -np " +
                         std::to_string(j.ranks) + " $SWEEP " + j.args + threads +
                         " > \"$IN.job\" 2> \"$ERR\"\necho \"status $?\" > \"$OUT\"\n" + files +
                         "[ -s \"$IN.alone\" ] || echo \"nothing alone\" >> \"$OUT\"\n"
                         "for f in alone svg.alone png.alone; do [ ! -e \"$IN.$f\" ] || cmp "
                         "\"$IN.$f\" \"$IN.${f%alone}job\" >> \"$OUT\" 2>&1; done\n"
                         "rm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 0\n") << r.err;
  EXPECT_EQ(said(r.err, "procesy MPI: "), j.ranks) << r.err;
  EXPECT_EQ(said(r.err, "policzone komorki: "), j.cells) << r.err;
  if (*j.shared != 0) {
    EXPECT_NE(r.err.find(std::string("(w kolejnych procesach: ") + j.shared + ")"),
              std::string::npos)
        << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcrossRanks,
    testing::Values(
        Job{"four_states_csv", "--uczenie 0,0.5,5,1e300 --beta 0.0,1,2,5 --limit-epok 2000 --csv",
            4, "1", 16, "4 4 4 4"},
        Job{"rows_for_a_sheet", "--uczenie 0.1:4:0.1 --beta 0.5:8:0.5 --limit-epok 5000 --arkusz",
            4, "2", 640, ""},
        Job{"table_and_pictures",
            "--uczenie 0.25:2:0.25 --beta 1:6:1 --limit-epok 3000 --svg \"$IN.svg\" --png "
            "\"$IN.png\"",
            3, "", 48, ""},
        Job{"summary_of_a_wide_grid", "--uczenie 0.5:1:0.5 --beta 0.01:8:0.01 --limit-epok 400", 4,
            "3", 1600, ""},
        Job{"one_cell_many_ranks", "--uczenie 5 --beta 1 --csv", 4, "1", 1, "0 1 0 0"}));

// The grid of the first case has all four states, so that each goes through
// the ranks' messages.
TEST(AcrossRanks, TheFourStatesGridHasThemAll) {
  const Result r = shell(
      "$SWEEP --uczenie 0,0.5,5,1e300 --beta 0.0,1,2,5 --limit-epok 2000 --csv --watki 1 "
      "| cut -d , -f 4 | sort -u > \"$OUT\"");
  EXPECT_EQ(r.out, "limit\nnan\nnauczona\nstan\nzastoj\n");
}

// A grid of about four seconds of one core, 1,160 cells.
const std::string kGrid =
    "--uczenie 0.05:2:0.05 --beta 1:8:0.25 --limit-epok 30000 --watki 1 --csv";
constexpr std::int64_t kGridCells = std::int64_t{40} * 29;

// mpirun killed with SIGKILL once the state file holds `cells` cells (its
// size, every slot's from the start, tells nothing); then waited for until
// none of its ranks runs (they end when they find it gone), so that none can
// write any more.
std::string killed_at(int cells) {
  return "$MPI -np 4 $SWEEP " + kGrid +
         " --stan \"$IN.st\" > /dev/null 2>> \"$IN.log\" &\n"
         "pid=$!\n"
         "while kill -0 $pid 2> /dev/null && [ \"$(cells \"$IN.st\")\" -lt " +
         std::to_string(cells) +
         " ]; do sleep 0.01; done\n"
         "ranks=$(ps -o pid= --ppid $pid | tr -s ' \\n' ',,' | sed 's/^,//; s/,$//')\n"
         "kill -9 $pid; wait $pid; echo \"killed $?\" >> \"$IN.kills\"\n"
         "while [ -n \"$ranks\" ] && ps -o stat= -p \"$ranks\" | grep -qv Z; do sleep 0.01; "
         "done\n";
}

// Killed at several sizes and resumed each time, the job ends with the
// uninterrupted output; the last run computes only what was not recorded
// (maybe nothing: the ranks' batches grow while the lead is slow, so on a
// busy machine the cells may all have come in before the last kill).
TEST(AcrossRanks, KilledAndResumedGivesTheUninterruptedOutput) {
  const Result r =
      shell("rm -f \"$IN.st\"\n$SWEEP " + kGrid + " > \"$IN.full\"\n" + killed_at(150) +
                killed_at(300) + killed_at(450) + "$MPI -np 4 $SWEEP " + kGrid +
                " --stan \"$IN.st\" > \"$IN.csv\" 2> \"$ERR\"\n"
                "echo \"status $?\" > \"$OUT\"\ncat \"$IN.kills\" >> \"$OUT\"\n"
                "cmp \"$IN.full\" \"$IN.csv\" >> \"$OUT\" 2>&1\n"
                "rm -f \"$IN\".*",
            120);
  EXPECT_EQ(r.out, "status 0\nkilled 137\nkilled 137\nkilled 137\n") << r.err;
  const std::int64_t known = said(r.err, "z pliku stanu wczytano ");
  EXPECT_GT(known, 0) << r.err;
  EXPECT_LE(known, kGridCells) << r.err;
  EXPECT_EQ(said(r.err, "policzone komorki: "), kGridCells - known) << r.err;
}

// More threads than the cores the process was bound to (as mpirun binds
// one or two ranks) is said, with the way out; the cells are the same.
TEST(AcrossRanks, ThreadsOnFewerBoundCoresAreSaid) {
  const Result r = shell(
      "taskset -c 0 $SWEEP --uczenie 0.5,5 --beta 1,2,5 --limit-epok 3000 --csv --watki 2 "
      "> \"$IN.bound\" 2> \"$ERR\"\n$SWEEP --uczenie 0.5,5 --beta 1,2,5 --limit-epok 3000 --csv "
      "--watki 2 > \"$IN.free\" 2> \"$IN.err\"\ncmp \"$IN.bound\" \"$IN.free\" > \"$OUT\" 2>&1\n"
      "cat \"$IN.err\" >> \"$OUT\"; rm -f \"$IN\".*");
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("wolno uzywac tylko 1 z "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--bind-to none"), std::string::npos) << r.err;
}

// The lead's own threads fail to start after the others have the grid:
// they are told to stop, and the job ends with the lead's message instead
// of waiting for cells forever.
TEST(AcrossRanks, LeadWhoseThreadsCannotStartStopsTheOthers) {
  const std::string grid = " --uczenie 5 --beta 1:4:1 --csv --watki 2";
  const Result r = shell("$MPI -np 1 env LD_PRELOAD='" XOR_NO_THREADS "' $SWEEP" + grid +
                             " : -np 2 $SWEEP" + grid +
                             " > \"$IN.out\" 2> \"$ERR\"\necho \"status $?\" > \"$OUT\"\n"
                             "rm -f \"$IN\".*",
                         30);
  EXPECT_EQ(r.out, "status 1\n") << r.err;
  EXPECT_NE(r.err.find("xor_sweep: nieoczekiwany blad"), std::string::npos) << r.err;
}

struct Refusal {
  const char* name;
  const char* args;
  int status;
  const char* says;  // once, and only once
};

void PrintTo(const Refusal& f, std::ostream* os) { *os << f.name; }

class LeadAlone : public testing::TestWithParam<Refusal> {};

// The lead alone reads the command line: what it says comes once, and the
// other ranks end without a word.
TEST_P(LeadAlone, AnswersTheCommandLineOnce) {
  const Refusal& f = GetParam();
  const Result r = shell(std::string("$MPI -np 3 $SWEEP ") + f.args +
                         " > \"$IN.out\" 2> \"$ERR\"\necho \"status $?\" > \"$OUT\"\n"
                         "cat \"$IN.out\" >> \"$OUT\"; rm -f \"$IN\".*");
  const std::string text = r.err + r.out;
  const std::size_t first = text.find(f.says);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(f.says, first + 1), std::string::npos) << text;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "status " + std::to_string(f.status)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeadAlone,
    testing::Values(Refusal{"bad_limit", "--uczenie 1 --beta 1 --limit-epok 0", 2,
                            "--limit-epok wymaga liczby calkowitej"},
                    Refusal{"help", "--help", 0, "Trenuje siec XOR dla kazdej pary"},
                    Refusal{"foreign_state_file", "--uczenie 1 --beta 1 --stan \"$0\"", 2,
                            "to nie jest plik stanu"}));

// One rank with glibc's other exp (the tunable hides its FMA routine): the
// job is refused before any cell is trained, the lead naming each rank's
// arithmetic, and nothing is written.
TEST(AcrossRanks, OfTwoArithmeticsAreRefusedBeforeAnyCell) {
  const Result cpu =
      shell("grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo && echo yes > \"$OUT\"");
  if (cpu.out != "yes\n") {
    GTEST_SKIP() << "glibc here has one exp only";
  }
  const std::string sweep = "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --stan \"$IN.st\"";
  const Result r = shell("$MPI -np 2 " + sweep +
                         " : -np 1 -x GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA " + sweep +
                         " > \"$OUT\" 2> \"$ERR\"\necho \"status $?\" >> \"$OUT\"\n"
                         "ls \"$IN\".st* >> \"$OUT\" 2> /dev/null; rm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 1\n") << r.err;
  EXPECT_NE(r.err.find("procesy tego zadania licza rozna arytmetyka"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("proces 1: glibc, exp z FMA"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("proces 2: glibc, exp bez FMA"), std::string::npos) << r.err;
}

}  // namespace
