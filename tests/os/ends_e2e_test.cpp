// How the programs end when what surrounds them fails: standard streams
// closed, a reader that has gone, a file-size limit, a run killed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

// The length of the test's folder's full path.
std::size_t fs_length() { return std::filesystem::current_path().string().size(); }

std::string commands() {
  return "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "' CURVE='" +
         program("XOR_CURVE", XOR_CURVE_PATH) + "' D='" + run_program_detail::run_files() + ".d'";
}

// Runs `shell` in a folder $D of its own, made empty first and removed
// afterwards.
Result run_in_folder(const std::string& typed, const std::string& shell) {
  return run_shell(typed, "rm -rf \"$D\"; mkdir \"$D\"; trap 'rm -rf \"$D\"' EXIT\n" + shell,
                   commands());
}

// For the scripts: fails unless $D holds no temporary.
const std::string kNoTemporary =
    "if ls \"$D\" | grep -q 'tmp-'; then echo temporary left; ls \"$D\"; exit 99; fi\n";

// A script that ends with the status of `command` once `check` (a script
// line) has passed.
std::string ends_as(const std::string& command, const std::string& check = "true") {
  return command + "\nstatus=$?\n" + kNoTemporary + check + " || exit 98\nexit $status";
}

struct Closed {
  const char* what;
  const char* command;  // its standard output in $OUT, its errors in $ERR unless closed
  const char* check;    // a script that exits 0 when the files are right
  int status;
  const char* says;  // in $ERR, or ""
  bool windows_too;  // Wine itself cannot run with standard error closed
};

void PrintTo(const Closed& c, std::ostream* os) { *os << c.what; }

class ClosedStreams : public testing::TestWithParam<Closed> {};

TEST_P(ClosedStreams, NeverPutTextIntoAFile) {
  const Closed& c = GetParam();
  if (windows_build() && !c.windows_too) {
    GTEST_SKIP() << "Wine needs its standard error";
  }
  const Result r = run_in_folder("5\n1\n", ends_as(c.command, c.check));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

// The pictures start as pictures do; a CSV row or a note would be first.
const char* const kSvgWhole =
    "head -c 5 \"$D/s.svg\" | grep -q '<?xml' && ! grep -q wsp_ucz,beta \"$D/s.svg\"";
const char* const kNoSvgOrWhole =
    "[ ! -e \"$D/s.svg\" ] || { head -c 5 \"$D/s.svg\" | grep -q '<?xml' && ! grep -q wsp_ucz,beta "
    "\"$D/s.svg\"; }";
const char* const kPngWhole = "head -c 4 \"$D/m.png\" | od -An -tx1 | grep -q '89 50 4e 47'";

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedStreams,
    testing::Values(
        Closed{"sweep, output and errors closed",
               "$SWEEP --uczenie 5 --beta 1.0,2 --csv --svg \"$D/s.svg\" >&- 2>&-", kNoSvgOrWhole,
               1, "", false},
        Closed{"sweep, output closed",
               "$SWEEP --uczenie 5 --beta 1.0,2 --csv --svg \"$D/s.svg\" >&- 2> \"$ERR\"",
               kNoSvgOrWhole, 1, "nie mozna wypisac wynikow: wyjscie jest zamkniete", true},
        Closed{"sweep, errors closed: the table and the picture whole",
               "$SWEEP --uczenie 5 --beta 1.0,2 --csv --svg \"$D/s.svg\" > \"$OUT\" 2>&-",
               "grep -q '^5,2,' \"$OUT\" && head -c 5 \"$D/s.svg\" | grep -q '<?xml'", 0, "",
               false},
        Closed{"sweep resumed, errors closed: the note about the state file goes nowhere",
               "$SWEEP --uczenie 5 --beta 1.0,2 --stan \"$D/st\" > /dev/null 2>&1 && $SWEEP "
               "--uczenie 5 --beta 1.0,2 --stan \"$D/st\" --png \"$D/m.png\" > \"$OUT\" 2>&-",
               kPngWhole, 0, "", false},
        Closed{"curve, output closed",
               "$CURVE --uczenie 5 --beta 1 --svg \"$D/s.svg\" --csv >&- 2> \"$ERR\"",
               kNoSvgOrWhole, 1, "nie mozna wypisac wynikow: wyjscie jest zamkniete", true},
        Closed{"curve, errors closed",
               "$CURVE --uczenie 5 --beta 1 --svg \"$D/s.svg\" --csv > \"$OUT\" 2>&-", kSvgWhole, 0,
               "", false},
        Closed{"trainer, output closed", "$TRAINER < \"$IN\" >&- 2> \"$ERR\"", "true", 1,
               "Blad: nie mozna zapisac wyjscia programu: wyjscie jest zamkniete.\n", true},
        // A full disk is said as such.
        Closed{"sweep, output on a full disk",
               "$SWEEP --uczenie 5 --beta 1.0,2 --csv > /dev/full 2> \"$ERR\"", "true", 1,
               "nie mozna wypisac wynikow: brak miejsca na dysku", false},
        Closed{"curve, output on a full disk",
               "$CURVE --uczenie 5 --beta 1 --csv > /dev/full 2> \"$ERR\"", "true", 1,
               "nie mozna wypisac wynikow: brak miejsca na dysku", false},
        Closed{"trainer, output on a full disk", "$TRAINER < \"$IN\" > /dev/full 2> \"$ERR\"",
               "true", 1, "Blad: nie mozna zapisac wyjscia programu: brak miejsca na dysku.\n",
               false},
        Closed{"trainer, input closed", "$TRAINER <&- > \"$OUT\" 2> \"$ERR\"",
               "grep -q 'Podaj wspolczynnik uczenia' \"$OUT\"", 1,
               "nie mozna czytac standardowego wejscia", true}));

// A reader that has gone, as `| head` leaves it.
struct Reader {
  const char* what;
  const char* command;  // writes on and on to standard output
  const char* typed;
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.what; }

class ClosedPipe : public testing::TestWithParam<Reader> {
 protected:
  // The command's status with its output read by head, SIGPIPE as `trap`
  // leaves it.
  Result run(const std::string& trap) const {
    return run_in_folder(GetParam().typed, trap + "\n{ " + GetParam().command +
                                               " 2> \"$ERR\"; echo $? > \"$D/status\"; } | head -c "
                                               "100 > /dev/null\n" +
                                               kNoTemporary + "exit \"$(cat \"$D/status\")\"");
  }
};

// As Unix filters end: silently, by the signal.
TEST_P(ClosedPipe, EndsTheProgramBySigpipe) {
  if (windows_build()) {
    GTEST_SKIP() << "no signals on Windows: the write fails, as below";
  }
  const Result r = run("");
  EXPECT_EQ(r.status, 128 + SIGPIPE) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_P(ClosedPipe, WithSigpipeIgnoredIsAFailedWrite) {
  const Result r = run("trap '' PIPE");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("nie mozna"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedPipe,
    testing::Values(Reader{"trainer, a run that never trains", "$TRAINER < \"$IN\"", "5\n2\n"},
                    Reader{"sweep, with a picture to write",
                           "$SWEEP --uczenie 0.001:100:0.001 --beta 1.0,2 --limit-epok 1 --csv "
                           "--svg \"$D/s.svg\"",
                           ""},
                    Reader{"curve", "$CURVE --uczenie 5 --beta 1 --csv", ""}));

// ulimit -f: the write that would pass the limit fails and is said.
TEST(FileSizeLimit, IsAFailedWriteThatIsSaid) {
  if (windows_build()) {
    GTEST_SKIP() << "a POSIX shell's limit";
  }
  const std::string sweep = "$SWEEP --uczenie 0.1:10:0.1 --beta 1";
  const Result picture = run_in_folder(
      "", ends_as("(ulimit -f 1; " + sweep + " --svg \"$D/s.svg\" > /dev/null 2> \"$ERR\")"));
  EXPECT_EQ(picture.status, 1) << picture.err << picture.out;
  EXPECT_NE(picture.err.find("\"" + run_program_detail::run_files() +
                             ".d/s.svg\": plik "
                             "przekroczylby dozwolony rozmiar"),
            std::string::npos)
      << picture.err;
  const Result table =
      run_in_folder("", ends_as("(ulimit -f 1; " + sweep + " --csv > \"$D/t.csv\" 2> \"$ERR\")"));
  EXPECT_EQ(table.status, 1) << table.err;
  EXPECT_NE(table.err.find("nie mozna wypisac wynikow: plik przekroczylby dozwolony rozmiar"),
            std::string::npos)
      << table.err;
  const Result log =
      run_in_folder("5\n2\n", "(ulimit -f 8; $TRAINER < \"$IN\" > \"$D/log\" 2> \"$ERR\")");
  EXPECT_EQ(log.status, 1) << log.err;
  EXPECT_NE(log.err.find("nie mozna zapisac wyjscia programu: plik przekroczylby"),
            std::string::npos)
      << log.err;
}

// kill -9 leaves the temporaries; the next run of the same outputs removes
// them, but not those of a run still going, nor any other name.
TEST(KilledRun, TemporariesAreRemovedByTheNextRun) {
  if (windows_build()) {
    GTEST_SKIP() << "kill -9 of a POSIX process";
  }
  const std::string outputs = " --svg \"$D/a.svg\" --png \"$D/a.png\" > /dev/null 2>&1";
  const std::string slow = "$SWEEP --uczenie 0.01:0.5:0.01 --beta 1 --watki 1" + outputs;
  const std::string quick = "$SWEEP --uczenie 5 --beta 1" + outputs;
  const std::string temporaries = "ls \"$D\" | grep -c '\\.tmp-'";
  const std::string started =
      "started() { while [ \"$(" + temporaries + ")\" -lt \"$1\" ]; do sleep 0.01; done; }\n";
  const std::string count = "echo \"$(" + temporaries + ") $1\" >> \"$OUT\"";
  const Result r = run_in_folder(
      "",
      started + "count() { " + count + "; }\n" +
          "touch \"$D/a.svg.tmp-notes\" \"$D/b.svg.tmp-abcdef\"\n" + slow +
          " & killed=$!\nstarted 4; kill -9 $killed; wait $killed 2> /dev/null; count killed\n" +
          quick + " || exit 97\ncount 'the next run'\n" + slow + " & going=$!\nstarted 4\n" +
          quick +
          " || exit 96\ncount 'while one runs'\nkill -9 $going; wait $going 2> /dev/null\n" +
          quick + " || exit 95\nls \"$D\" >> \"$OUT\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "4 killed\n2 the next run\n4 while one runs\na.png\na.svg\na.svg.tmp-notes\n"
            "b.svg.tmp-abcdef\n");
}

// Windows takes a full path of at most 259 characters (Wine takes more): a
// picture whose path, or whose temporary's, is longer is refused before
// anything is made; elsewhere it is written.
struct LongPath {
  std::size_t length;  // of the picture's full path
  std::size_t name;    // of its name in it
  bool fits;           // on Windows
};

void PrintTo(const LongPath& p, std::ostream* os) {
  *os << p.length << " characters, a name of " << p.name;
}

class LongPaths : public testing::TestWithParam<LongPath> {};

TEST_P(LongPaths, AreRefusedOnWindowsBeforeAnythingIsMade) {
  const LongPath& p = GetParam();
  // Z:\ and the folder's path as Windows sees it, then the folder $D.
  const std::string dir = run_program_detail::run_files() + ".d";
  const std::size_t start = (windows_build() ? 2 : 0) + fs_length() + 1 + dir.size() + 1;
  ASSERT_GT(p.length, start + p.name + 1);
  const std::string sub(p.length - start - p.name - 1, 'k');
  const std::string file = sub + "/" + std::string(p.name - 4, 'n') + ".svg";
  const Result r = run_in_folder("", "mkdir \"$D/" + sub + "\"\n" +
                                         ends_as("$SWEEP --uczenie 5 --beta 1 --svg \"$D/" + file +
                                                     "\" > /dev/null 2> \"$ERR\"",
                                                 "ls \"$D/" + sub + "\" > \"$OUT\""));
  const bool fits = p.fits || !windows_build();
  EXPECT_EQ(r.status, fits ? 0 : 1) << r.err;
  EXPECT_EQ(r.out, fits ? file.substr(sub.size() + 1) + "\n" : "");
  EXPECT_EQ(r.err.find("najwyzej 259 znakow") != std::string::npos, !fits) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, LongPaths,
                         testing::Values(LongPath{259, 100, true}, LongPath{260, 100, false},
                                         // The temporary's name is the longer.
                                         LongPath{240, 8, true}, LongPath{250, 8, false}));

}  // namespace
