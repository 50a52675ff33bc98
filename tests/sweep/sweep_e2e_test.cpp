// Runs the built xor_sweep, and the trainer beside it for the same pairs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "captured.h"
#include "engine/sweep.h"
#include "plan/range.h"
#include "plan_cells.h"
#include "reports/heatmap.h"
#include "reports/rows.h"
#include "reports/text_report.h"
#include "run_program.h"

namespace {

std::string sweep_command() { return program("XOR_SWEEP", XOR_SWEEP_PATH); }

Result sweep(const std::string& args) {
  return run_shell("", "$SWEEP " + args + " > \"$OUT\" 2> \"$ERR\"",
                   "SWEEP='" + sweep_command() + "'");
}

// A script run with $SWEEP too; its status is the script's.
Result sweep_shell(const std::string& shell) {
  return run_shell("", shell, "SWEEP='" + sweep_command() + "'");
}

// The epoch a CSV row of a one-cell sweep gives, and its state.
std::pair<std::int64_t, std::string> only_cell(const std::string& csv) {
  std::istringstream lines(csv);
  std::string header;
  std::string row;
  std::getline(lines, header);
  std::getline(lines, row);
  std::istringstream fields(row);
  std::string rate;
  std::string beta;
  std::string epochs;
  std::string state;
  std::getline(fields, rate, ',');
  std::getline(fields, beta, ',');
  std::getline(fields, epochs, ',');
  std::getline(fields, state, ',');
  return {std::stoll(epochs), state};
}

struct Pair {
  const char* rate;
  const char* beta;
  const char* limit;
  const char* state;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.rate << "/" << p.beta; }

class CellsAgainstTheTrainer : public testing::TestWithParam<Pair> {};

TEST_P(CellsAgainstTheTrainer, AgreeOnHowTheRunEnds) {
  const Pair& p = GetParam();
  const Result s = sweep(std::string("--csv --uczenie ") + p.rate + " --beta " + p.beta +
                         " --limit-epok " + p.limit);
  ASSERT_EQ(s.status, 0) << s.err;
  const auto [epochs, state] = only_cell(s.out);
  EXPECT_EQ(state, p.state);
  const std::string typed = std::string(p.rate) + "\n" + p.beta + "\n";
  const std::string last = "\nepoka: " + std::to_string(epochs) + " \n";
  const std::string next = "\nepoka: " + std::to_string(epochs + 1) + " \n";
  if (state != "limit") {
    // The trainer ends at that very epoch, with success only when trained.
    const Result t = run_shell(typed, "$TRAINER < \"$IN\" > \"$OUT\" 2> \"$ERR\"");
    EXPECT_EQ(t.status, state == "nauczona" ? 0 : 1);
    EXPECT_NE(t.out.find(last), std::string::npos);
    EXPECT_EQ(t.out.find(next), std::string::npos);
    EXPECT_EQ(t.out.find("ZASTOJ") != std::string::npos, state == "zastoj");
  } else {
    // The trainer is still going past that epoch.
    const Result t = run_shell(typed, "$TRAINER < \"$IN\" 2> \"$ERR\" | head -c " +
                                          std::to_string(80 * epochs + 2000) + " > \"$OUT\"");
    EXPECT_EQ(t.out.find("KONIEC"), std::string::npos);
    EXPECT_NE(t.out.find(last), std::string::npos);
    EXPECT_NE(t.out.find(next), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CellsAgainstTheTrainer,
                         testing::Values(Pair{"0.5", "5", "1000000", "nauczona"},
                                         Pair{"5", "1", "1000000", "nauczona"},
                                         Pair{"1e300", "1", "1000000", "nan"},
                                         Pair{"0", "1", "1000000", "zastoj"},
                                         Pair{"5", "2", "300", "limit"},
                                         // Pairs on the edge, where the last bit of exp
                                         // decides: Linux and Windows stop at different
                                         // epochs, each sweep with its own trainer.
                                         Pair{"1.75", "1.5", "100000", "nauczona"},
                                         Pair{"2.5", "1.25", "100000", "nauczona"}));

TEST(Sweep, CsvDoesNotDependOnTheThreads) {
  const std::string grid = "--csv --uczenie 0:1:0.25 --beta 0:6:1.5 --limit-epok 30000";
  const Result one = sweep(grid + " --watki 1");
  const Result many = sweep(grid + " --watki 5");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, many.out);
  EXPECT_EQ(one.out.rfind("wsp_ucz,beta,epoki,stan\n0,0,1,zastoj\n", 0), 0u) << one.out;
  EXPECT_EQ(one.err, "") << "no progress bar off a terminal";
}

TEST(Sweep, TableIsTheDefault) {
  const Result r = sweep("--uczenie 0.5 --beta 1:5:4 --limit-epok 1000");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("wsp_ucz \\ beta  1    5\n0.5             L  221\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Legenda"), std::string::npos);
}

TEST(Sweep, ListsAreSweptInTheOrderWritten) {
  const Result r = sweep("--csv --uczenie 5,0.5 --beta 5,1:2:1 --limit-epok 300");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "wsp_ucz,beta,epoki,stan\n5,5,300,limit\n5,1,300,limit\n5,2,300,limit\n"
            "0.5,5,221,nauczona\n0.5,1,300,limit\n0.5,2,300,limit\n");
}

struct GoodCall {
  const char* args;
  const char* rows;  // what --csv prints after its header
};

void PrintTo(const GoodCall& c, std::ostream* os) { *os << c.args; }

class GoodCalls : public testing::TestWithParam<GoodCall> {};

// Whatever the trainer takes, the sweep takes too.
TEST_P(GoodCalls, AreTakenAsTheTrainerTakesThem) {
  const GoodCall& c = GetParam();
  const Result r = sweep(std::string("--csv ") + c.args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("wsp_ucz,beta,epoki,stan\n") + c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodCalls,
    testing::Values(
        GoodCall{"--uczenie 0x1p-1 --beta 0x1.4p2 --limit-epok 1000", "0.5,5,221,nauczona\n"},
        GoodCall{"--uczenie 0.5000000000000000000000000000001 --beta 5 --limit-epok 1000",
                 "0.5,5,221,nauczona\n"},
        GoodCall{"--uczenie +0.5 --beta +5 --limit-epok +1000", "0.5,5,221,nauczona\n"},
        // Leading zeros are decimal, not octal.
        GoodCall{"--uczenie 5 --beta 2 --limit-epok 010", "5,2,10,limit\n"},
        GoodCall{"--uczenie=5 --beta=2 --limit-epok=7", "5,2,7,limit\n"},
        GoodCall{"--uczenie 1,2,3 --beta 1.0,2 --limit-epok 3",
                 "1,1,3,limit\n1,2,3,limit\n2,1,3,limit\n2,2,3,limit\n3,1,3,"
                 "limit\n3,2,3,limit\n"},
        GoodCall{"--uczenie 5 --beta 2 --limit-epok 3 --", "5,2,3,limit\n"}));

TEST(Sweep, TakesAValueThatLooksLikeAnOptionWhenJoinedToIt) {
  const Result r = sweep_shell(
      "cd \"$(dirname \"$OUT\")\" && $SWEEP --uczenie 0.5 --beta 5 --limit-epok 1000 "
      "--svg=--csv > \"$OUT\" 2> \"$ERR\"; s=$?; test -s ./--csv && echo written >> \"$OUT\"; "
      "rm -f ./--csv; exit $s");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("written"), std::string::npos) << r.out;
}

class BadCalls : public testing::TestWithParam<BadCall> {};

TEST_P(BadCalls, SayWhatIsWrongAndPrintNothing) { expect_refused(GetParam(), sweep); }

INSTANTIATE_TEST_SUITE_P(
    Table, BadCalls,
    testing::Values(
        BadCall{"--beta 1", 2, "wymagan"}, BadCall{"--uczenie 1:2:0 --beta 1", 2, "dodatni"},
        BadCall{"--uczenie 1:2:-1 --beta 1", 2, "dodatni"},
        BadCall{"--uczenie 2:1:0.1 --beta 1", 2, "mniejsze"},
        BadCall{"--uczenie 0:1:0.00001 --beta 0:1:0.00001", 2, "10000200001 komorek"},
        BadCall{"--uczenie nan --beta 1", 2, "nie jest liczba"},
        BadCall{"--uczenie 1 --beta 1e999", 2, "\"1e999\" nie miesci sie w liczbach typu double"},
        BadCall{"--uczenie 1e400 --beta 1", 2, "double"},
        BadCall{"--uczenie 0.5,,1 --beta 1", 2, "kropka"},
        BadCall{"--uczenie 1 --beta 1 --limit-epok 0", 2, "--limit-epok"},
        BadCall{"--uczenie 1 --beta 1 --limit-epok 1.5", 2, "--limit-epok"},
        BadCall{"--uczenie 1 --beta 1 --watki 0", 2, "--watki"},
        BadCall{"--uczenie 1 --beta 1 --watki 1025", 2,
                "--watki wymaga liczby calkowitej od 1 do 1024, nie \"1025\""},
        // 18 digits at most: the largest is named, what was typed is echoed.
        BadCall{"--uczenie 1 --beta 1 --limit-epok 9999999999999999999", 2,
                "--limit-epok wymaga liczby calkowitej od 1 do 999999999999999999, nie "
                "\"9999999999999999999\""},
        BadCall{"--uczenie 1 --beta 1 --limit-epok 1000000000000000000", 2,
                "od 1 do 999999999999999999, nie \"1000000000000000000\""},
        BadCall{"--uczenie 1 --beta 1 --limit-epok 0x10", 2, "nie \"0x10\""},
        BadCall{"--uczenie 1e-999 --beta 1", 2, "\"1e-999\" nie miesci sie w liczbach typu double"},
        BadCall{"--uczenie 0:1e-400:1 --beta 1", 2, "\"1e-400\" nie miesci sie"},
        BadCall{"--uczenie 0x1:0x2:0x1 --beta 1", 2, "dowolna liczba"},
        BadCall{"--uczenie 0,5 --beta 1", 2,
                "--uczenie: \"0,5\" wyglada na liczbe z przecinkiem dziesietnym: liczbe pisze sie "
                "z kropka (\"0.5\"), a dwie wartosci tak, by jedna miala kropke (\"0.0,5\")"},
        BadCall{"--uczenie 0,5,1,5 --beta 1", 2,
                "--uczenie: \"0,5,1,5\": \"0,5\" wyglada na liczbe z przecinkiem dziesietnym"},
        BadCall{"--uczenie 1 --beta 1 --skala 2", 2, "--skala dotyczy obrazu --png"},
        BadCall{"--uczenie= --beta 1", 2, "opcja --uczenie wymaga niepustej wartosci"},
        BadCall{"--uczenie 1 --beta 1 -- x", 2, "nieoczekiwany argument \"x\""},
        BadCall{"--uczenie 1 --beta 1 --watki many", 2, "--watki"},
        BadCall{"--uczenie 1 --beta 1 --bogus", 2, "--bogus"},
        BadCall{"--uczenie 1 --beta 1 extra", 2, "extra"},
        BadCall{"--uczenie 1 --beta", 2, "wartosci"},
        BadCall{"--uczenie 1 --beta 1 --csv --arkusz", 2, "--arkusz"},
        // Only what can help: a smaller --skala only where the grid alone fits.
        BadCall{"--uczenie 1:4097:1 --beta 1:4097:1 --png /nonexistent/k.png", 2,
                "zmniejsz siatke\n"},
        BadCall{"--uczenie 1:4097:1 --beta 1:4097:1 --skala 2 --png /nonexistent/k.png", 2,
                "zmniejsz siatke\n"},
        BadCall{"--uczenie 1:2049:1 --beta 1:2048:1 --skala 2 --png /nonexistent/k.png", 2,
                "zmniejsz siatke albo --skala\n"},
        BadCall{"--uczenie 1 --beta 1 --svg /nonexistent/dir/x.svg", 1, "/nonexistent/dir/x.svg"},
        BadCall{"--UCZENIE 1 --beta 1", 2, "nieznana opcja \"--UCZENIE\""},
        BadCall{"--ucz 1 --beta 1", 2, "nieznana opcja \"--ucz\""},
        BadCall{"--uczenie --beta 1", 2, "po opcji --uczenie brak wartosci"},
        BadCall{"--uczenie 1 --beta 1 --svg", 2, "po opcji --svg brak wartosci"},
        BadCall{"--uczenie 1 --uczenie 2 --beta 1", 2, "--uczenie podana wiecej"},
        BadCall{"--uczenie 1 --beta 1 --csv=tak", 2, "--csv nie przyjmuje"},
        BadCall{"--uczenie 1 --beta 1 --watki ''", 2, "--watki wymaga niepustej"},
        BadCall{"--uczenie 1 --beta 1 --limit-epok ''", 2, "--limit-epok wymaga"},
        BadCall{"--uczenie 1 --beta 1 --svg ''", 2, "--svg wymaga niepustej"},
        BadCall{"--uczenie 1 --beta 1 --svg -", 2, "standardowe wyjscie"},
        // The picture would replace the file the table is printed to.
        BadCall{"--uczenie 5 --beta 1 --svg \"$OUT\"", 2, "standardowe wyjscie"},
        BadCall{"--uczenie 5 --beta 1 --svg /dev/stdout", 2, "standardowe wyjscie", false},
        // Nor would a message be written into an output.
        BadCall{"--uczenie 5 --beta 1 --svg \"$ERR\"", 2, "standardowe wyjscie bledow"},
        BadCall{"--uczenie 5 --beta 1 --png \"$ERR\"", 2, "standardowe wyjscie bledow"},
        BadCall{"--uczenie 5 --beta 1 --stan \"$ERR\"", 2, "standardowe wyjscie bledow"},
        BadCall{"--uczenie 1:65:1 --beta 1:65:1 --wymiar-svg \"$ERR\"", 2,
                "standardowe wyjscie bledow"},
        BadCall{"--uczenie \"$(printf '\\033[2J\\033]0;x\\007')\" --beta 1", 2,
                "\"\\x1b[2J\\x1b]0;x\\x07\" nie jest liczba"},
        BadCall{"--uczenie 1 --beta \"$(printf '%0100000d' 0 | tr 0 9)\"", 2,
                "9999...\" nie miesci sie", false},
        BadCall{"--uczenie 1:65536:1 --beta 1:65536:1 --limit-epok 1", 2,
                "siatka ma 4294967296 komorek"},
        // Refused at once: this grid would train for days first.
        BadCall{"--uczenie 5 --beta 2 --limit-epok 1000000000000 --svg .", 1, "\".\": to katalog"},
        BadCall{"--uczenie 1:65:1 --beta 1:65:1 --wymiar --csv", 2, "--wymiar i --csv"},
        BadCall{"--uczenie 1:65:1 --beta 1:65:1 --wymiar --arkusz", 2, "--wymiar i --arkusz"},
        BadCall{"--uczenie 1:64:1 --beta 1:65:1 --limit-epok 1000000000000 --wymiar", 2,
                "siatka 64 x 65 jest za mala na wymiar pudelkowy: potrzeba co najmniej 65 x 65"},
        BadCall{"--uczenie 1 --beta 1 --wymiar-svg /nonexistent/w.svg", 2,
                "--wymiar-svg: siatka 1 x 1"},
        BadCall{"--uczenie 1:65:1 --beta 1:65:1 --limit-epok 1000000000000 --wymiar-svg "
                "/nonexistent/dir/w.svg",
                1, "/nonexistent/dir/w.svg"},
        BadCall{"--uczenie 1:65:1 --beta 1:65:1 --svg a.svg --wymiar-svg a.svg", 2,
                "--svg i --wymiar-svg wskazuja ten sam plik"}));

TEST(Sweep, PictureIsWrittenWhole) {
  const Result r = run_shell(
      "",
      "$SWEEP --uczenie 0:1:0.5 --beta 1:5:4 --limit-epok 2000 --svg \"$IN.svg\" > \"$OUT\" 2> "
      "\"$ERR\"; cat \"$IN.svg\" > \"$ERR\"; ls \"$IN\"* > \"$OUT\"; rm -f \"$IN.svg\"",
      "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
  EXPECT_EQ(r.err.rfind("<?xml", 0), 0u);
  EXPECT_NE(r.err.find("</svg>"), std::string::npos);
  EXPECT_EQ(r.out.find(".tmp"), std::string::npos) << "the temporary file is gone: " << r.out;
}

TEST(Sweep, PictureGoesThroughAFifoToItsReader) {
  if (windows_build()) {
    GTEST_SKIP() << "a FIFO is a POSIX file";
  }
  const Result r = sweep_shell(
      "mkfifo \"$IN.fifo\"; cat \"$IN.fifo\" > \"$ERR\" & $SWEEP --uczenie 0.5 --beta 1:5:4 "
      "--limit-epok 1000 --svg \"$IN.fifo\" > \"$OUT\"; s=$?; wait; test -p \"$IN.fifo\" && "
      "echo still a fifo >> \"$OUT\"; rm -f \"$IN.fifo\"; exit $s");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("<?xml", 0), 0u) << r.err.substr(0, 200);
  EXPECT_NE(r.err.find("</svg>"), std::string::npos);
  EXPECT_NE(r.out.find("still a fifo"), std::string::npos) << r.out;
}

// A picture sent through a pipe by its name for standard output.
struct PipedPicture {
  std::string args;
  int status;
  std::string begins;  // what arrives through the pipe, at its start and end
  std::string ends;
  std::string err;  // a part of what standard error says
};

void PrintTo(const PipedPicture& c, std::ostream* os) { *os << c.args; }

class PipedPictures : public testing::TestWithParam<PipedPicture> {};

// The picture arrives alone and whole; the table, the summary or the
// dimension go to standard error, and rows, which cannot, are refused.
TEST_P(PipedPictures, ArriveAloneAndWhole) {
  if (windows_build()) {
    GTEST_SKIP() << "/dev/stdout is a POSIX name";
  }
  const PipedPicture& c = GetParam();
  const Result r = sweep_shell("{ $SWEEP " + c.args +
                               " 2> \"$ERR\"; echo $? > \"$IN.status\"; } | cat > \"$OUT\"; "
                               "s=$(cat \"$IN.status\"); rm -f \"$IN.status\"; exit $s");
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << r.out.substr(0, 200);
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.ends.size())), c.ends);
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
  }
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

const std::string kPngEnd("IEND\xae\x42\x60\x82", 8);

INSTANTIATE_TEST_SUITE_P(
    Sweep, PipedPictures,
    testing::Values(
        PipedPicture{"--uczenie 0.5 --beta 5 --svg /dev/stdout", 0, "<?xml", "</svg>\n",
                     "0.5             221\n"},
        PipedPicture{"--uczenie 0.5 --beta 5 --png /dev/fd/1", 0, "\x89PNG", kPngEnd, "221"},
        PipedPicture{"--arytmetyki --uczenie 0.5 --beta 5 --svg /dev/stdout", 0, "<?xml",
                     "</svg>\n", "221"},
        PipedPicture{"--uczenie 0.05:3.25:0.05 --beta 0.5:3.7:0.05 --limit-epok 100 --wymiar "
                     "--wymiar-svg /dev/stdout",
                     0, "<?xml", "</svg>\n", "Wymiar pudelkowy granicy"},
        PipedPicture{"--csv --uczenie 0.5 --beta 5 --svg /dev/stdout", 2, "", "",
                     "--svg \"/dev/stdout\" idzie na standardowe wyjscie, a --csv wypisuje tam "
                     "wiersze"},
        PipedPicture{"--arkusz --uczenie 0.5 --beta 5 --png /dev/stdout", 2, "", "",
                     "a --arkusz wypisuje tam wiersze"},
        PipedPicture{"--uczenie 0.5 --beta 5 --svg /dev/stdout --png /dev/fd/1", 2, "", "",
                     "--svg i --png ida na standardowe wyjscie"}));

TEST(Sweep, PictureFailingAtTheEndStillGivesTheTable) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const Result r = sweep("--csv --uczenie 0.5 --beta 5 --limit-epok 1000 --svg /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "wsp_ucz,beta,epoki,stan\n0.5,5,221,nauczona\n");
  EXPECT_NE(r.err.find("\"/dev/full\": brak miejsca"), std::string::npos) << r.err;
}

// The programs are sanitized (XOR_SANITIZED_*: this test program itself is
// compiled plain).
#if defined(XOR_SANITIZED_ADDRESS) || defined(XOR_SANITIZED_THREAD)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Sweep, GoesOnWithTheThreadsTheSystemGives) {
  if (windows_build()) {
    GTEST_SKIP() << "Wine itself needs more address space than this limit leaves";
  }
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers need more address space than this limit leaves";
  }
  if (std::getenv("XOR_EMULATED") != nullptr) {
    // qemu's own threads and code buffers count against the limit too, and
    // leave too little for the program's once its threads are started.
    GTEST_SKIP() << "the emulator needs more address space than this limit leaves";
  }
  const std::string grid = "--csv --uczenie 0:3.1:0.1 --beta 0:6.3:0.1 --limit-epok 2000";
  const Result one = sweep(grid + " --watki 1");
  ASSERT_EQ(one.status, 0) << one.err;
  // 400 MB of address space holds nowhere near 1024 threads' stacks.
  const Result many = sweep_shell("(ulimit -v 400000 && exec $SWEEP " + grid +
                                  " --watki 1024 --svg \"$IN.svg\") > \"$OUT\" 2> \"$ERR\"; "
                                  "s=$?; ls \"$IN\".svg* >> \"$ERR\"; rm -f \"$IN.svg\"; exit $s");
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.out, one.out);
  EXPECT_NE(many.err.find("z 1024 watkow"), std::string::npos) << many.err;
  EXPECT_EQ(many.err.find(".tmp"), std::string::npos) << many.err;
}

// A map of 4096 x 4096 cells is held whole before it is drawn: 100 MB of
// address space cannot hold it, and the sweep says so in words.
TEST(Sweep, MemoryTheSystemRefusesIsSaidInWords) {
  if (windows_build() || kSanitized || std::getenv("XOR_EMULATED") != nullptr) {
    GTEST_SKIP() << "Wine, the sanitizers and the emulator need more address space than this";
  }
  const Result r = sweep_shell(
      "(ulimit -v 100000 && exec $SWEEP --uczenie 0:4.095:0.001 --beta 0:4.095:0.001 "
      "--limit-epok 1 --watki 2 --png \"$IN.png\") > \"$OUT\" 2> \"$ERR\"; "
      "s=$?; ls \"$IN\".png* >> \"$ERR\" 2> /dev/null; exit $s");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("xor_sweep: za malo pamieci: system odmowil jej przydzialu"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(".png"), std::string::npos) << r.err;
}

TEST(Sweep, HelpThatCannotBeWrittenFails) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const Result r = sweep_shell("$SWEEP --help > /dev/full 2> \"$ERR\"");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("opisu"), std::string::npos) << r.err;
}

// The names in a folder.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  std::transform(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator(),
                 std::back_inserter(found), [](const std::filesystem::directory_entry& e) {
                   return e.path().filename().string();
                 });
  return found;
}

class EndingSignals : public testing::TestWithParam<int> {};

TEST_P(EndingSignals, LeaveNoTemporaryBehind) {
  if (windows_build()) {
    GTEST_SKIP() << "POSIX signals reach Wine, not the Windows program";
  }
#if defined(XOR_SANITIZED_THREAD)
  // ThreadSanitizer holds asynchronous signals back to points of its own
  // choosing, so what this measures there is its own timing; the plain and
  // the address-sanitized builds run it.
  GTEST_SKIP() << "signals are delivered by ThreadSanitizer's own rules";
#endif
  const int sig = GetParam();
  std::string dir = (std::filesystem::temp_directory_path() / "xor_signal_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // A cell that never trains, within a limit no one waits for.
  const std::string script =
      "exec " + sweep_command() + " --uczenie 5 --beta 2 --limit-epok 1000000000000 --svg \"$1\"";
  const std::string picture = dir + "/map.svg";
  std::vector<std::string> args = {"sh", "-c", script, "sh", picture};
  std::vector<char*> argv(args.size() + 1, nullptr);
  std::transform(args.begin(), args.end(), argv.begin(), [](std::string& a) { return a.data(); });
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  posix_spawnattr_setsigdefault(&attributes, &set);
  sigemptyset(&set);
  posix_spawnattr_setsigmask(&attributes, &set);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "sh", &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);

  // The temporary is made before the training starts; the sweep is training
  // once it is there. The deadlines only keep a broken build from hanging.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (names_in(dir).empty() && Clock::now() < deadline) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (ended) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(ended) << "the sweep ended before training";
  EXPECT_EQ(names_in(dir).size(), 1u) << "the temporary while it trains";
  if (!ended) {
    kill(pid, sig);
    const Clock::time_point stop = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (ended || Clock::now() >= stop) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the signal did not end the sweep";
    }
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
  EXPECT_EQ(names_in(dir), std::vector<std::string>{});
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT    ? "INT"
                                              : info.param == SIGTERM ? "TERM"
                                                                      : "HUP");
                         });

TEST(Sweep, HelpShowsTheUsage) {
  const Result r = sweep("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--uczenie", "--beta", "--limit-epok", "--watki", "--csv", "--arkusz",
                             "--svg", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  // The grid's two lists are needed only without a list of pairs.
  EXPECT_NE(r.out.find("wspolczynniki uczenia, wymagane bez --pary"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wspolczynniki beta, wymagane bez --pary"), std::string::npos) << r.out;
}

TEST(Sweep, VersionNeedsNoOtherOption) {
  const Result r = sweep("--version");
  EXPECT_EQ(r.status, 0) << r.err;
  // The version, the path this machine's cells are trained on, then its
  // arithmetic (and any copy of another's that failed its check).
  EXPECT_EQ(r.out.rfind("xor_sweep " XOR_VERSION "\nsciezka: ", 0), 0U) << r.out;
  const std::size_t arithmetic = r.out.find("\narytmetyka: ");
  ASSERT_NE(arithmetic, std::string::npos) << r.out;
  EXPECT_EQ(
      std::count(r.out.begin(), r.out.begin() + static_cast<std::ptrdiff_t>(arithmetic), '\n'), 1)
      << r.out;
}

using Format = std::string (*)(const xor_grid::Grid&);

// The rows the library's row sink makes of every cell of a grid.
template <xor_grid::RowFormat format>
std::string rows(const xor_grid::Grid& grid) {
  return captured([&grid](xor_console::Output& out) {
    xor_grid::Rows sink(grid.plan, format, out);
    (void)sink.open();
    const xor_grid::Plan& plan = grid.plan;
    for (std::uint64_t k = 0; k < grid.cells.size(); ++k) {
      sink.add({k, &plan.rate(k), &plan.beta(k), &grid.cells[static_cast<std::size_t>(k)], 1});
    }
  });
}

struct Output {
  const char* flag;
  Format format;
  const char* picture;  // under the test's own folder
  bool absolute;
};

void PrintTo(const Output& o, std::ostream* os) {
  *os << (*o.flag != '\0' ? o.flag + 2 : "tabela");
}

class Outputs : public testing::TestWithParam<Output> {};

// Byte for byte what the library makes of the grid in this process, on any
// platform the program runs on, whatever the picture's path looks like.
TEST_P(Outputs, AreTheLibrarysOwn) {
  const Output& o = GetParam();
  const std::string grid_args = "--uczenie 0:5:2.5 --beta 1:5:4 --limit-epok 20000";
  const xor_grid::Range rates = xor_grid::parse_range("0:5:2.5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 20000);
  const std::vector<xor_grid::Cell> cells = xor_test::cells_of(plan, 1);
  const xor_grid::Grid grid(plan, cells);

  const std::string folder = "e2e_pictures_" + std::to_string(getpid());
  const std::string relative = folder + "/" + o.picture;
  const std::filesystem::path picture = std::filesystem::absolute(relative);
  std::filesystem::create_directories(picture.parent_path());
  const std::string name = o.absolute ? name_for_program(picture) : relative;
  const Result r = run_shell(
      "", "$SWEEP " + grid_args + " " + o.flag + " --svg \"$PICTURE\" > \"$OUT\" 2> \"$ERR\"",
      "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "' PICTURE='" + name + "'");
  const std::string written = bytes_of(picture);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == o.format(grid)) << r.out;
  EXPECT_TRUE(written == xor_grid::svg(grid)) << "picture differs at " << name;
}

INSTANTIATE_TEST_SUITE_P(Table, Outputs,
                         testing::Values(Output{"", xor_grid::table, "mapa.svg", false},
                                         Output{"--csv", rows<xor_grid::RowFormat::csv>,
                                                "z odstepem/mapa cieplna.svg", false},
                                         Output{"--arkusz", rows<xor_grid::RowFormat::sheet>,
                                                "z odstepem/mapa.svg", true}));

}  // namespace
