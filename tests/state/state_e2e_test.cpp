// The sweep's state file, used as a careful user would: stopped in any way,
// damaged, shared by mistake with a second sweep or another machine's
// arithmetic, the same command still prints what an uninterrupted run prints
// or refuses, saying why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string kSweepVar = "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'";

// Several whole sweeps of some seconds each, one after another.
Result shell(const std::string& script) {
  return run_shell("", kStateCells + script, kSweepVar, Bounds{std::uint64_t{4} << 20, 120});
}

// 2,002 cells on four threads, about two seconds: the first cell trains for
// 18 million epochs while the others, 27,000 at most each, finish far out
// of order around it.
const std::string kGrid =
    "--uczenie 0.005 --beta 1,4.5:5.75:0.000625 --limit-epok 30000000 --watki 4 --csv";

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

// A killed Windows program's handles, its lock among them, are closed by
// the system a moment after it is gone: by Wine's server once it has seen
// that, after `wait` has returned. A few seconds for the lock file to go.
const std::string kHandlesClosed =
    windows_build()
        ? "n=0; while [ -e \"$IN.st.lock\" ] && [ $n -lt 500 ]; do sleep 0.01; n=$((n + 1)); done\n"
        : "";

// A sweep in the background, stopped by `signal` once its state file holds
// `cells` cells (or left alone when it ends first); waited for, on Windows
// until the system has let go of its files.
std::string stop_at(int cells, const char* signal) {
  return "$SWEEP " + kGrid +
         " --stan \"$IN.st\" > /dev/null 2>> \"$IN.log\" &\n"
         "pid=$!\n"
         "while kill -0 $pid 2> /dev/null && [ \"$(cells \"$IN.st\")\" -lt " +
         std::to_string(cells) + " ]; do sleep 0.01; done\n" + "kill -" + signal +
         " $pid 2> /dev/null; wait $pid; echo \"stopped $?\" >> \"$IN.stops\"\n" + kHandlesClosed;
}

// Each kill comes while the first cell is still being trained, the cells
// after it recorded out of order; each resumed run trains it anew.
TEST(Resume, AfterKillsAtThreePointsGivesTheUninterruptedOutput) {
  const Result r = stopped_and_resumed(stop_at(400, "9") + stop_at(900, "9") + stop_at(1500, "9") +
                                       "cat \"$IN.stops\" >> \"$ERR\"");
  EXPECT_EQ(r.out, "status 0\n") << r.err;
  EXPECT_NE(r.err.find("stopped 137\nstopped 137\nstopped 137\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("z pliku stanu wczytano"), std::string::npos) << r.err;
}

// How many cells the state file holds, as `cells` counts them.
long cells_in(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(4096);
  long count = 0;
  for (std::array<char, 8> slot{}; file.read(slot.data(), slot.size());) {
    count += slot != std::array<char, 8>{} ? 1 : 0;
  }
  return count;
}

// Runs the sweep as its own child, not through a shell, which would start
// it with SIGINT ignored in the background, its output into `out`; `signal`
// once `ready` says so. The status as a shell reports it: 128 + the signal
// for a program the signal ended.
int signalled_when(const std::vector<std::string>& args, const std::function<bool()>& ready,
                   int signal, const std::string& out, const std::string& err) {
  const std::string sweep = program("XOR_SWEEP", XOR_SWEEP_PATH);
  std::vector<char*> argv = argv_of(sweep, args);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
        std::freopen(err.c_str(), "w", stderr) == nullptr) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (ready()) {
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

// The same once the state file holds `cells` cells.
int signalled_at(const std::vector<std::string>& args, const std::string& state, long cells,
                 int signal, const std::string& err) {
  return signalled_when(
      args, [&] { return cells_in(state) >= cells; }, signal, "/dev/null", err);
}

class Signals : public testing::TestWithParam<int> {};

// Ctrl-C (or a request to end) stops the sweep with every finished cell in
// the state file and a message saying how to go on; going on then gives
// the uninterrupted output.
TEST_P(Signals, KeepEveryFinishedCellAndSayHowToGoOn) {
  if (windows_build()) {
    GTEST_SKIP() << "POSIX signals, sent to the program itself";
  }
  const std::string name = "signal_" + std::to_string(GetParam()) + "_" + std::to_string(getpid());
  const std::vector<std::string> grid = {"--uczenie",    "0.1:4:0.1", "--beta",    "0.5:8:0.5",
                                         "--limit-epok", "20000",     "--watki",   "1",
                                         "--csv",        "--stan",    name + ".st"};
  std::remove((name + ".st").c_str());
  EXPECT_EQ(signalled_at(grid, name + ".st", 120, GetParam(), name + ".err"), 128 + GetParam());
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

// Stopped without a state file after printing rows, the sweep says how many
// went out; the last pair would run for minutes.
TEST(Signals, WithoutAStateFileSayWhatWasPrinted) {
  if (windows_build()) {
    GTEST_SKIP() << "POSIX signals, sent to the program itself";
  }
  const std::string name = "rows_" + std::to_string(getpid());
  // 33 pairs that train within a few hundred epochs, then one that never
  // does: the rows go out a batch of cells at a time, however wide the
  // lanes, and the last batch never ends.
  std::string list;
  for (int k = 0; k < 33; ++k) {
    list += "0.5/4." + std::to_string(60 + k) + ",";
  }
  const std::vector<std::string> pairs = {"--pary",  list + "5/2", "--limit-epok", "1000000000",
                                          "--watki", "1",          "--csv"};
  const auto lines = [&] {
    std::ifstream in(name + ".csv");
    long count = 0;
    for (std::string line; std::getline(in, line);) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(signalled_when(
                pairs, [&] { return lines() >= 2; }, SIGTERM, name + ".csv", name + ".err"),
            128 + SIGTERM);
  const long rows = lines() - 1;
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 33);
  EXPECT_EQ(read_file(name + ".err"), "xor_sweep: przerwano; na standardowe wyjscie poszlo " +
                                          std::to_string(rows) +
                                          " z 34 wierszy, dalszych nie policzono.\n");
  std::remove((name + ".csv").c_str());
  std::remove((name + ".err").c_str());
}

// The small grid of the tests below: 20 cells, their slots at bytes 4096 to
// 4255 of its state file.
const std::string kSmall = "--uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000";

struct Damage {
  const char* name;
  const char* script;                // changes $IN.st, a finished state file
  const char* says;                  // on standard error when resumed
  const char* cells = "cells 20\n";  // nonzero 8-byte words after the header, once resumed
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedStateFiles : public testing::TestWithParam<Damage> {};

// `put BYTES OFFSET` writes BYTES (printf's escapes) over $IN.st at OFFSET;
// `flip BIT OFFSET` flips one bit of the byte there.
const std::string kDamageTools =
    "put() { printf \"$1\" | dd of=\"$IN.st\" bs=1 seek=\"$2\" conv=notrunc 2> /dev/null; }\n"
    "flip() { b=$(od -An -tu1 -j \"$2\" -N1 \"$IN.st\"); "
    "put \"\\\\$(printf %o $((b ^ (1 << $1))))\" \"$2\"; }\n";

// Damage costs the cells it touched and no other: they are trained again,
// their count said, and the output is the uninterrupted one.
TEST_P(DamagedStateFiles, LoseOnlyTheCellsTheyTouch) {
  const Damage& d = GetParam();
  const std::string g = kSmall + " --csv";
  const Result r =
      shell(kDamageTools + "rm -f \"$IN.st\"\n$SWEEP " + g + " --stan \"$IN.st\" > \"$IN.full\"\n" +
            d.script + "\n$SWEEP " + g + " --stan \"$IN.st\" > \"$IN.csv\" 2> \"$ERR\"\n" +
            "echo \"status $?\" > \"$OUT\"\ncmp \"$IN.full\" \"$IN.csv\" >> \"$OUT\"\n" +
            "echo \"cells $(cells \"$IN.st\")\" >> \"$OUT\"\nrm -f \"$IN\".*");
  EXPECT_EQ(r.out, std::string("status 0\n") + d.cells) << r.err;
  EXPECT_NE(r.err.find(d.says), std::string::npos) << r.err;
  // Every line the sweep says names it.
  for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
    EXPECT_EQ(r.err.compare(at, 11, "xor_sweep: "), 0) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedStateFiles,
    testing::Values(
        Damage{"nul_at_the_start", "put '\\0' 4096", "uszkodzonym zapisie: 1;"},
        Damage{"nul_in_the_middle", "put '\\0' 4180", "uszkodzonym zapisie: 1;"},
        Damage{"nul_at_the_end", "put '\\0' 4255", "uszkodzonym zapisie: 1;"},
        Damage{"bit_at_the_start", "flip 0 4096", "uszkodzonym zapisie: 1;"},
        Damage{"bit_in_the_middle", "flip 5 4181", "uszkodzonym zapisie: 1;"},
        Damage{"bit_at_the_end", "flip 7 4255", "uszkodzonym zapisie: 1;"},
        // 20 bytes from the fourth of a slot: three slots.
        Damage{"garbage_at_the_start", "put 'garbage, garbage!!!' 4099", "uszkodzonym zapisie: 3;"},
        Damage{"garbage_in_the_middle", "put 'garbage, garbage!!!' 4171",
               "uszkodzonym zapisie: 3;"},
        Damage{"garbage_at_the_end", "put 'garbage, garbage!!!' 4235", "uszkodzonym zapisie: 3;"},
        // A power loss: the slots written last never reached the disk.
        Damage{"zeros_at_the_end",
               "head -c 24 /dev/zero | dd of=\"$IN.st\" bs=1 seek=4232 "
               "conv=notrunc 2> /dev/null",
               "wczytano 17 z 20 komorek"},
        Damage{"cut_short", "truncate -s 4200 \"$IN.st\"", "wczytano 13 z 20 komorek"},
        Damage{"whole", "true", "wczytano 20 z 20 komorek"},
        // Bytes no slot holds, kept as they are: the file's cells are whole.
        Damage{"bytes_after_the_last_slot", "printf 'wsp_ucz,beta\\n' >> \"$IN.st\"",
               "za ostatnia komorka jest 13 bajtow", "cells 22\n"},
        // Made just before a power loss: begun anew.
        Damage{"empty", ": > \"$IN.st\"", ""}));

// How version 1.0.0 began its files.
const char* const kEarlierFormat =
    "printf 'xor_sweep: plik stanu, wersja 1\\nuczenie: 4 wartosci\\n\\n\\1\\0' > \"$IN.st\"";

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
  const Result r = shell(std::string("rm -f \"$IN.st\"\n") + f.first +
                         "\ncp \"$IN.st\" \"$IN.before\"\n"
                         "$SWEEP " +
                         kSmall +
                         " --stan \"$IN.st\" > "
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
                "\"$IN.csv\"; head -c 60 \"$IN.t\" > \"$IN.st\"; rm -f \"$IN.t\"",
                "urwany albo uszkodzony naglowek"},
        Foreign{"magic_cut", "printf 'xor_sweep: plik' > \"$IN.st\"",
                "urwany albo uszkodzony naglowek"},
        Foreign{"the_earlier_format", kEarlierFormat,
                "jest w formacie 1 (pisal go xor_sweep 1.0.0), a ten program wznawia tylko "
                "format 2"}));

// A file of the earlier format is sent to the program that wrote it, which
// a later build must never say is itself.
TEST(ForeignStateFiles, TheEarlierFormatNamesItsProgramNotThisOne) {
  const Result r = shell(std::string("rm -f \"$IN.st\"\n") + kEarlierFormat + "\n$SWEEP " + kSmall +
                         " --stan \"$IN.st\" > /dev/null 2> \"$ERR\"\nrm -f \"$IN\".*");
  EXPECT_NE(r.err.find("Dokoncz obliczenia programem xor_sweep 1.0.0 "), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(XOR_VERSION), std::string::npos) << r.err;
}

// glibc picks its exp by the CPU; the tunable makes it take the other one.
TEST(ForeignArithmetic, AFileOfTheOtherExpIsRefusedSayingWhich) {
  const Result cpu = shell(
      "grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo && "
      "echo yes > \"$OUT\"");
  if (cpu.out != "yes\n" || std::getenv("XOR_SWEEP") != nullptr) {
    GTEST_SKIP() << "glibc here has one exp only, or the sweep is not this machine's own build";
  }
  const Result r =
      shell("rm -f \"$IN.st\"\nGLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA $SWEEP " + kSmall +
            " --stan \"$IN.st\" > /dev/null\ncp \"$IN.st\" \"$IN.before\"\n$SWEEP " + kSmall +
            " --stan \"$IN.st\" > \"$OUT\" 2> \"$ERR\"\necho \"status $?\" >> \"$OUT\"\n"
            "cmp \"$IN.before\" \"$IN.st\" >> \"$OUT\"\nrm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 2\n");
  EXPECT_NE(r.err.find("policzyla go inna arytmetyka"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("w pliku: glibc, exp bez FMA"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tutaj:   glibc, exp z FMA"), std::string::npos) << r.err;
}

struct Unwritable {
  const char* name;
  const char* path;  // the state file's name, in the shell
  const char* says;
  enum { both, posix, windows } where = both;  // the systems that have the case
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class UnwritableStateFiles : public testing::TestWithParam<Unwritable> {};

// Refused with the reason, the name quoted as a message shows it, and
// nothing made beside it.
TEST_P(UnwritableStateFiles, AreRefusedSayingWhy) {
  const Unwritable& u = GetParam();
  if ((u.where == Unwritable::posix && windows_build()) ||
      (u.where == Unwritable::windows && !windows_build())) {
    GTEST_SKIP() << "a case of the other system";
  }
  const Result r =
      shell("$SWEEP " + kSmall + " --stan " + u.path +
            " > \"$OUT\" 2> \"$ERR\"\necho \"status $?\" >> \"$OUT\"\n"
            "ls /dev/null.lock \"$IN\".*.lock >> \"$OUT\" 2> /dev/null; rm -f \"$IN\".*");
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
                   "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\": za dluga nazwa",
                   Unwritable::posix},
        Unwritable{"escape_in_the_name", "\"$IN.none/$(printf '\\033[31m')x.st\"", "\\x1b[31m"},
        Unwritable{"device", "/dev/null",
                   "\"/dev/null\": nie mozna go uzyc: to nie jest zwykly plik"},
        Unwritable{"fifo", "\"$(mkfifo \"$IN.fifo\"; echo \"$IN.fifo\")\"",
                   "fifo\": nie mozna go uzyc: to nie jest zwykly plik"},
        Unwritable{"system_file", "/proc/version", "nie mozna go uzyc: to nie jest zwykly plik"},
        Unwritable{"directory", ".", "\".\": nie mozna go uzyc: to katalog, nie plik"},
        Unwritable{"windows_device", "NUL", "\"NUL\": nie mozna go uzyc: to nie jest zwykly plik",
                   Unwritable::windows}));

TEST(Resume, TheSameValuesWrittenOtherwiseAreTheSameGrid) {
  const Result r = shell(
      "rm -f \"$IN.st\"\n"
      "$SWEEP --uczenie 0.5:2:0.5 --beta 1:5:1 --limit-epok 3000 --stan \"$IN.st\" > /dev/null\n"
      "$SWEEP --uczenie 5e-1:2.00:0.50 --beta 1.0:5:1 --limit-epok 3000 --stan \"$IN.st\" "
      "> /dev/null 2> \"$ERR\"\necho \"status $?\" > \"$OUT\"; rm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 0\n");
  EXPECT_NE(r.err.find("wczytano 20 z 20"), std::string::npos) << r.err;
}

// A finished state file is read, not written: the output comes from it,
// the file keeps its inode, size and time, and no lock is left beside it.
TEST(Resume, AFinishedFileIsReusedAsItIs) {
  const Result r =
      shell("rm -f \"$IN.st\"\n$SWEEP " + kGrid +
            " --stan \"$IN.st\" > \"$IN.full\"\n"
            "before=$(stat -c '%i %s %Y' \"$IN.st\"); sleep 1.1\n"
            "$SWEEP " +
            kGrid +
            " --stan \"$IN.st\" > \"$IN.csv\" 2> \"$ERR\"\n"
            "echo \"status $?\" > \"$OUT\"\ncmp \"$IN.full\" \"$IN.csv\" >> \"$OUT\"\n"
            "[ \"$(stat -c '%i %s %Y' \"$IN.st\")\" = \"$before\" ] && echo unchanged >> \"$OUT\"\n"
            "ls \"$IN\".st* >> \"$ERR\"\nrm -f \"$IN\".*");
  EXPECT_EQ(r.out, "status 0\nunchanged\n") << r.err;
  EXPECT_NE(r.err.find("wczytano 2002 z 2002"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".st.lock"), std::string::npos) << r.err;
}

struct Second {
  const char* name;
  const char* after;                // what comes between the first sweep's start and the second's
  const char* file = "\"$IN.st\"";  // the second sweep's name for the state file
};

void PrintTo(const Second& s, std::ostream* os) { *os << s.name; }

class TwoSweeps : public testing::TestWithParam<Second> {};

// Two sweeps on one state file: whichever comes second is refused at once,
// naming the file; the other goes on untouched to the uninterrupted
// output, and every cell is in the file afterwards.
TEST_P(TwoSweeps, TheSecondIsRefusedAndNothingIsLost) {
  if (windows_build() && std::string(GetParam().name) == "through_a_symbolic_link") {
    GTEST_SKIP() << "Wine shows a POSIX symbolic link to Windows programs as the file itself";
  }
  const Result r = shell("rm -f \"$IN.st\"\n$SWEEP " + kGrid +
                         " > \"$IN.full\"\n"
                         "$SWEEP " +
                         kGrid + " --stan \"$IN.st\" > \"$IN.1\" 2> \"$IN.err1\" &\n" +
                         GetParam().after + "\n$SWEEP " + kGrid + " --stan " + GetParam().file +
                         " > \"$IN.2\" 2> \"$IN.err2\"\n"
                         "second=$?; wait $!; first=$?\n"
                         // Started together, either may be the one refused.
                         "if [ $first = 1 ]; then first=$second; second=1; mv \"$IN.2\" \"$IN.1\"; "
                         "mv \"$IN.err1\" \"$IN.err2\"; fi\n"
                         "echo \"first $first second $second\" > \"$OUT\"\n"
                         "cmp \"$IN.full\" \"$IN.1\" >> \"$OUT\"\ncat \"$IN.err2\" > \"$ERR\"\n"
                         "$SWEEP " +
                         kGrid + " --stan \"$IN.st\" > /dev/null 2>> \"$ERR\"\nrm -rf \"$IN\".*");
  EXPECT_EQ(r.out, "first 0 second 1\n") << r.err;
  EXPECT_NE(r.err.find("...\": uzywa go inny sweep (blokada \""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("wczytano 2002 z 2002"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoSweeps,
    testing::Values(Second{"together", "true"}, Second{"a_moment_later", "sleep 0.2"},
                    Second{"well_into_the_first", "sleep 1"},
                    // Other names of the same file meet the same lock.
                    Second{"through_a_symbolic_link", "ln -s \"$IN.st\" \"$IN.link\"; sleep 0.2",
                           "\"$IN.link\""},
                    Second{"through_a_parent_folder", "mkdir \"$IN.d\"; sleep 0.2",
                           "\"$IN.d/../$IN.st\""}));

struct ReadOnly {
  const char* name;
  const char* setup;  // run in the folder $IN.d, which holds the finished file st
  const char* file;   // the state file's name there
  const char* says;   // the status and whether the output is the full one's
};

void PrintTo(const ReadOnly& c, std::ostream* os) { *os << c.name; }

class ReadOnlyStateFiles : public testing::TestWithParam<ReadOnly> {};

// A finished file is only read, so one the user may not write gives its
// output, with or without a folder that takes the lock; one with cells
// missing is refused. Run as another user where the tests run as root,
// who may write anything.
TEST_P(ReadOnlyStateFiles, GiveTheOutputWhenFinished) {
  if (windows_build()) {
    GTEST_SKIP() << "POSIX file modes";
  }
  const ReadOnly& c = GetParam();
  const Result r = shell(
      "as=; [ \"$(id -u)\" = 0 ] && as='setpriv --reuid=65534 --regid=65534 --clear-groups'\n"
      "mkdir \"$IN.d\"; $SWEEP " +
      kSmall + " --csv --stan \"$IN.d/st\" > \"$IN.full\"\n(cd \"$IN.d\" && " + c.setup +
      ")\n$as $SWEEP " + kSmall + " --csv --stan \"$IN.d/" + c.file +
      "\" > \"$IN.csv\" 2> \"$ERR\"\necho \"status $?\" > \"$OUT\"\n"
      "cmp -s \"$IN.full\" \"$IN.csv\" && echo same >> \"$OUT\"\n"
      "chmod 755 \"$IN.d\"; ls \"$IN.d\" >> \"$OUT\"; rm -rf \"$IN\".*");
  EXPECT_EQ(r.out, c.says) << r.err;
  if (std::string(c.says).find("status 1") == 0) {
    EXPECT_NE(r.err.find("brak prawa zapisu"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadOnlyStateFiles,
    testing::Values(
        ReadOnly{"folder_takes_the_lock", "chmod 444 st; chmod 777 .", "st",
                 "status 0\nsame\nst\n"},
        ReadOnly{"folder_read_only", "chmod 444 st; chmod 555 .", "st", "status 0\nsame\nst\n"},
        ReadOnly{"cells_missing", "head -c 4176 st > p; chmod 444 st p; chmod 777 .", "p",
                 "status 1\np\nst\n"},
        ReadOnly{"cells_missing_folder_read_only",
                 "head -c 4176 st > p; chmod 444 st p; chmod 555 .", "p", "status 1\np\nst\n"}));

// A lock of another user's sweep, which this user may not open (by its
// mode, and in a folder such as /tmp by the system's rule for others' files
// there): said so, and left alone.
TEST(Lock, OfAnotherUserIsNamedAndLeftAlone) {
  if (windows_build()) {
    GTEST_SKIP() << "POSIX file modes";
  }
  const Result r = shell(
      "[ \"$(id -u)\" = 0 ] || { echo 'not root' > \"$OUT\"; exit 0; }\n"
      "mkdir \"$IN.d\"; chmod 1777 \"$IN.d\"; : > \"$IN.d/st.lock\"\n"
      "setpriv --reuid=65534 --regid=65534 --clear-groups $SWEEP " +
      kSmall + " --csv --stan \"$IN.d/st\" > /dev/null 2> \"$ERR\"\n" +
      "echo \"status $?\" > \"$OUT\"; ls \"$IN.d\" >> \"$OUT\"; rm -rf \"$IN\".*");
  if (r.out == "not root\n") {
    GTEST_SKIP() << "a lock of another user is made as root";
  }
  EXPECT_EQ(r.out, "status 1\nst.lock\n") << r.err;
  EXPECT_NE(r.err.find("nalezy do innego uzytkownika"), std::string::npos) << r.err;
}

// A lock left by a sweep killed at once blocks nothing. (Windows removes
// it as the sweep ends, in any way.)
TEST(Lock, LeftByAKilledSweepDoesNotBlock) {
  const Result r = shell(
      "rm -f \"$IN.st\"\n$SWEEP " + kGrid + " > \"$IN.full\"\n" + stop_at(300, "9") +
      "[ -e \"$IN.st.lock\" ] && echo left > \"$OUT\"\n$SWEEP " + kGrid +
      " --stan \"$IN.st\" > \"$IN.csv\" 2> \"$ERR\"\n"
      "echo \"status $?\" >> \"$OUT\"\ncmp \"$IN.full\" \"$IN.csv\" >> \"$OUT\"\nrm -f \"$IN\".*");
  EXPECT_EQ(r.out, windows_build() ? "status 0\n" : "left\nstatus 0\n") << r.err;
}

}  // namespace
