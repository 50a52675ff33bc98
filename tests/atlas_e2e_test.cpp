// The sweep as an atlas, run as a user would: big grids, the PNG map, and
// the state file that lets a sweep stopped in any way go on.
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

// A grid of about four seconds on one thread, whose state file grows to
// about 12 kB: time enough to stop it at several sizes.
const std::string kGrid =
    "--uczenie 0.05:2:0.05 --beta 1:8:0.25 --limit-epok 30000 --watki 1 --csv";

// Runs the grid uninterrupted into $IN.full.csv and $IN.full.png, then
// `stops` (a script of its own), then once more to the end from the state
// file $IN.st; prints what differs.
Result stopped_and_resumed(const std::string& stops) {
  const std::string g = kGrid;
  return shell(
      "rm -f \"$IN.st\"\n"
      "$SWEEP " +
      g + " --png \"$IN.full.png\" > \"$IN.full.csv\" 2> \"$ERR\"\n" + stops + "\n$SWEEP " + g +
      " --stan \"$IN.st\" --png \"$IN.png\" > \"$IN.csv\" 2>> \"$ERR\"\n"
      "echo \"status $?\" > \"$OUT\"\n"
      "cmp \"$IN.full.csv\" \"$IN.csv\" >> \"$OUT\" 2>&1\n"
      "cmp \"$IN.full.png\" \"$IN.png\" >> \"$OUT\" 2>&1\n"
      "rm -f \"$IN\".*");
}

// A sweep in the background, stopped by `signal` once its state file has
// reached `size` bytes (or left alone when it ends first); waited for.
std::string stop_at(int size, const char* signal) {
  return "$SWEEP " + kGrid +
         " --stan \"$IN.st\" > /dev/null 2>> \"$IN.log\" &\n"
         "pid=$!\n"
         "while kill -0 $pid 2> /dev/null && [ \"$(wc -c < \"$IN.st\" 2> /dev/null || echo 0)\" "
         "-lt " +
         std::to_string(size) + " ]; do sleep 0.01; done\n" + "kill -" + signal +
         " $pid 2> /dev/null; wait $pid; echo \"stopped $?\" >> \"$IN.stops\"\n";
}

TEST(Resume, AfterKillsAtSeveralSizesGivesTheUninterruptedOutput) {
  const Result r =
      stopped_and_resumed(stop_at(2500, "9") + stop_at(6000, "9") + stop_at(9500, "9"));
  EXPECT_EQ(r.out, "status 0\n") << r.err;
  EXPECT_NE(r.err.find("z pliku stanu wczytano"), std::string::npos) << r.err;
}

// Each stop comes well before the sweep could end, so each was a kill.
TEST(Resume, KillsComeWhileTheSweepRuns) {
  const Result r = stopped_and_resumed(stop_at(2500, "9") + stop_at(9500, "9") +
                                       "cat \"$IN.stops\" >> \"$ERR\"");
  EXPECT_EQ(r.out, "status 0\n") << r.err;
  EXPECT_NE(r.err.find("stopped 137\nstopped 137\n"), std::string::npos) << r.err;
}

// The sweep's command line for execv.
std::vector<char*> argv_of(const std::string& sweep, const std::vector<std::string>& args) {
  std::vector<char*> argv(args.size() + 2, nullptr);
  argv[0] = const_cast<char*>(sweep.c_str());
  std::transform(args.begin(), args.end(), argv.begin() + 1,
                 [](const std::string& a) { return const_cast<char*>(a.c_str()); });
  return argv;
}

// Runs the sweep as its own child, not through a shell, which would start
// it with SIGINT ignored in the background; `signal` once the state file
// has reached `size` bytes. The status as a shell reports it: 128 + the
// signal for a program the signal ended.
int signalled_at(const std::vector<std::string>& args, const std::string& state, long size,
                 int signal, const std::string& err) {
  const std::string sweep = program("XOR_SWEEP", XOR_SWEEP_PATH);
  std::vector<char*> argv = argv_of(sweep, args);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen(err.c_str(), "w", stderr) == nullptr) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct stat info {};
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (stat(state.c_str(), &info) == 0 && info.st_size >= size) {
      kill(pid, signal);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Signals : public testing::TestWithParam<int> {};

// Ctrl-C (or a request to end) stops the sweep with every finished cell in
// the state file and a message saying how to go on; going on then gives
// the uninterrupted output.
TEST_P(Signals, KeepEveryFinishedCellAndSayHowToGoOn) {
  const std::string name = "signal_" + std::to_string(GetParam()) + "_" + std::to_string(getpid());
  const std::vector<std::string> grid = {"--uczenie",    "0.1:4:0.1", "--beta",    "0.5:8:0.5",
                                         "--limit-epok", "20000",     "--watki",   "1",
                                         "--csv",        "--stan",    name + ".st"};
  std::remove((name + ".st").c_str());
  EXPECT_EQ(signalled_at(grid, name + ".st", 3000, GetParam(), name + ".err"), 128 + GetParam());
  const std::string said = read_file(name + ".err");
  EXPECT_NE(said.find("przerwano; plik stanu"), std::string::npos) << said;
  EXPECT_NE(said.find("To samo polecenie (z --stan"), std::string::npos) << said;
  const Result r = shell(
      "$SWEEP --uczenie 0.1:4:0.1 --beta 0.5:8:0.5 --limit-epok 20000 --csv "
      "> \"$IN.full\"\n$SWEEP --uczenie 0.1:4:0.1 --beta 0.5:8:0.5 --limit-epok "
      "20000 --csv --stan " +
      name +
      ".st > \"$IN.csv\" 2> \"$ERR\"\n"
      "cmp \"$IN.full\" \"$IN.csv\" > \"$OUT\"; rm -f \"$IN\".* " +
      name + ".*");
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("z pliku stanu wczytano"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, Signals, testing::Values(SIGINT, SIGTERM, SIGHUP));

struct Damage {
  const char* name;
  const char* script;  // changes $IN.st, a finished state file
  const char* says;    // on standard error when resumed
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedStateFiles : public testing::TestWithParam<Damage> {};

// A torn last record is dropped and its cell trained again: the output is
// still the uninterrupted one.
TEST_P(DamagedStateFiles, AreReadUpToTheDamage) {
  const Damage& d = GetParam();
  const std::string g = "--uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000 --csv";
  const Result r =
      shell("rm -f \"$IN.st\"\n$SWEEP " + g + " --stan \"$IN.st\" > \"$IN.full\"\n" + d.script +
            "\n$SWEEP " + g + " --stan \"$IN.st\" > \"$IN.csv\" 2> \"$ERR\"\n" +
            "echo \"status $?\" > \"$OUT\"\ncmp \"$IN.full\" \"$IN.csv\" >> \"$OUT\"\n" +
            "rm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 0\n");
  EXPECT_NE(r.err.find(d.says), std::string::npos) << r.err;
  // Every line the sweep says names it.
  for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
    EXPECT_EQ(r.err.compare(at, 11, "xor_sweep: "), 0) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedStateFiles,
    testing::Values(
        Damage{"cut_in_the_checksum",
               "head -c $(($(wc -c < \"$IN.st\") - 2)) \"$IN.st\" > \"$IN.t\"; mv \"$IN.t\" "
               "\"$IN.st\"",
               "urwany zapis"},
        Damage{"cut_after_the_length",
               "head -c $(($(wc -c < \"$IN.st\") - 7)) \"$IN.st\" > \"$IN.t\"; mv \"$IN.t\" "
               "\"$IN.st\"",
               "urwany zapis"},
        Damage{"last_byte_changed",
               "head -c $(($(wc -c < \"$IN.st\") - 1)) \"$IN.st\" > \"$IN.t\"; printf '\\377' >> "
               "\"$IN.t\"; mv \"$IN.t\" \"$IN.st\"",
               "urwany zapis"},
        Damage{"zeros_after_a_power_loss", "head -c 40 /dev/zero >> \"$IN.st\"", "urwany zapis"},
        Damage{"whole", "true", "wczytano 20 z 20 komorek"},
        // Made just before a power loss: begun anew.
        Damage{"empty", ": > \"$IN.st\"", ""}));

struct Foreign {
  const char* name;
  const char* first;  // makes $IN.st
  const char* says;
};

void PrintTo(const Foreign& f, std::ostream* os) { *os << f.name; }

class ForeignStateFiles : public testing::TestWithParam<Foreign> {};

// Refused before any work, and left as they were.
TEST_P(ForeignStateFiles, AreRefusedAndLeftAlone) {
  const Foreign& f = GetParam();
  const Result r =
      shell(std::string("rm -f \"$IN.st\"\n") + f.first +
            "\ncp \"$IN.st\" \"$IN.before\"\n"
            "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000 --stan \"$IN.st\" > "
            "\"$OUT\" 2> \"$ERR\"\necho \"status $?\" >> \"$OUT\"\n"
            "cmp \"$IN.before\" \"$IN.st\" >> \"$OUT\"\nrm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 2\n");
  EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignStateFiles,
    testing::Values(
        Foreign{"another_grid",
                "$SWEEP --uczenie 0.5:2:0.25 --beta 1:5:1 --limit-epok 3000 --stan \"$IN.st\" > "
                "/dev/null",
                "innej siatki"},
        Foreign{"same_ends_other_values",
                "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1.0000000001 --limit-epok 3000 --stan "
                "\"$IN.st\" > /dev/null",
                "innej siatki"},
        Foreign{"another_limit",
                "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 2999 --stan \"$IN.st\" > "
                "/dev/null",
                "limit-epok: 2999"},
        Foreign{"not_a_state_file", "echo notes > \"$IN.st\"", "to nie jest plik stanu"},
        Foreign{"header_cut",
                "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000 --stan \"$IN.t\" > "
                "\"$IN.csv\"; head -c 60 \"$IN.t\" > \"$IN.st\"",
                "urwany albo uszkodzony naglowek"},
        Foreign{"magic_cut", "printf 'xor_sweep: plik' > \"$IN.st\"",
                "urwany albo uszkodzony naglowek"}));

struct Unwritable {
  const char* name;
  const char* path;  // the state file's name, in the shell
  const char* says;
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class UnwritableStateFiles : public testing::TestWithParam<Unwritable> {};

// Refused with the reason, the name quoted as a message shows it.
TEST_P(UnwritableStateFiles, AreRefusedSayingWhy) {
  const Unwritable& u = GetParam();
  const Result r =
      shell(std::string("$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000 ") + "--stan " +
            u.path + " > \"$OUT\" 2> \"$ERR\"\necho \"status $?\" >> \"$OUT\"");
  EXPECT_EQ(r.out, "status 1\n");
  EXPECT_NE(r.err.find(u.says), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\033'), std::string::npos) << r.err;
  EXPECT_LT(r.err.size(), 300U) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableStateFiles,
    testing::Values(
        Unwritable{"missing_folder", "\"$IN.none/x.st\"", "nie ma takiego katalogu"},
        Unwritable{"name_too_long", "\"$(head -c 5000 /dev/zero | tr '\\0' a)\"",
                   "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\": za dluga nazwa"},
        Unwritable{"escape_in_the_name", "\"$IN.none/$(printf '\\033[31m')x.st\"", "\\x1b[31m"}));

TEST(Resume, TheSameValuesWrittenOtherwiseAreTheSameGrid) {
  const Result r = shell(
      "rm -f \"$IN.st\"\n"
      "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000 --stan \"$IN.st\" > /dev/null\n"
      "$SWEEP --uczenie 5e-1:2.00:0.50 --beta 1.0:5:1 --limit-epok 3000 --stan \"$IN.st\" "
      "> /dev/null 2> \"$ERR\"\necho \"status $?\" > \"$OUT\"; rm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 0\n");
  EXPECT_NE(r.err.find("wczytano 20 z 20"), std::string::npos) << r.err;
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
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
    testing::Values(BigPicture{"--uczenie 1:257:1 --beta 1:256:1", "L: nienauczona w 1 epok"},
                    BigPicture{"--uczenie 1:5000:1 --beta 1", "piksel: 2 × 1 komórek"},
                    BigPicture{"--uczenie 1:400:1 --beta 1:400:1 --png \"$IN.png\"",
                               "image-rendering:pixelated"}));

}  // namespace
