// Runs the built trainer as a user's shell would, with typed input piped in,
// and checks what it prints and how it ends.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "network/network.h"
#include "run_program.h"

namespace {

// What the closing pause prints when standard input is not a terminal.
std::string pause_text() {
  const char* text = std::getenv("XOR_PAUSE_TEXT");
  return text != nullptr ? text : "Nacisnij dowolny klawisz, aby kontynuowac . . . \n";
}

Result run(const std::string& typed) {
  return run_shell(typed, "$TRAINER < \"$IN\" > \"$OUT\" 2> \"$ERR\"");
}

const std::string kBanner =
    "UCZENIE SIECI TRZECH NEURONOW METODA PROPAGACJI WSTECZNEJ (dla operatora XOR). \n\n";
const std::string kAskRate = "Podaj wspolczynnik uczenia: ";
const std::string kAskBeta = "Podaj wspolczynnik beta: ";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Trainer, ShortRunPrintsTheWholeTranscript) {
  const std::string expected = read_file(XOR_TEST_DATA "/run_0.5_5.txt") + pause_text();
  // The last one as a Windows editor saves it, with a byte-order mark.
  for (const char* typed : {"0.5\n5\n", "5e-1 5\n", "\n  0.5\n\n\t5",
                            "\xEF\xBB\xBF"
                            "0.5\r\n5\r\n"}) {
    const Result r = run(typed);
    EXPECT_EQ(r.status, 0) << typed;
    EXPECT_EQ(r.err, "") << typed;
    EXPECT_TRUE(r.out == expected) << "transcript differs for input: " << typed;
  }
}

// The start of a transcript, from the network's own arithmetic and the C
// library's printf: every epoch until one passes the stop test or `limit`
// epochs are printed, so that a broken network cannot make the test itself
// endless. `n` is the network as the last epoch left it.
std::string printf_epochs(xor_net::Network& n, double wsp_ucz, double beta, std::int64_t limit) {
  std::string text = kBanner + kAskRate + kAskBeta + "\n";
  std::array<char, 64> line{};
  n.wsp_ucz = wsp_ucz;
  n.beta = beta;
  xor_net::load(n);
  bool trained = false;
  while (!trained && n.epoka < limit) {
    trained = xor_net::epoch(n);
    std::snprintf(line.data(), line.size(), "\nepoka: %lld \n", static_cast<long long>(n.epoka));
    text += line.data();
    for (int i = 0; i < xor_net::kPatterns; ++i) {
      std::snprintf(line.data(), line.size(), "Y%d: %lf\n", i, n.Y[i]);
      text += line.data();
    }
  }
  return text;
}

// The transcript of a whole run that trains.
std::string printf_transcript(double wsp_ucz, double beta, std::int64_t limit) {
  xor_net::Network n;
  std::string text = printf_epochs(n, wsp_ucz, beta, limit);
  std::array<char, 64> line{};
  std::snprintf(line.data(), line.size(), "epoka: %lld \n\n", static_cast<long long>(n.epoka));
  text += std::string("\nSIEC NAUCZONA -> KONIEC!\n\nWyniki:\n") + line.data();
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    std::snprintf(line.data(), line.size(), "Y%d: %.03lf\n", i, n.Y[i]);
    text += line.data();
  }
  return text + "\n";
}

TEST(Trainer, LongRunStopsAtItsEpoch) {
  const Result r = run("5\n1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == printf_transcript(5, 1, 100000) + pause_text())
      << "whole transcript differs";
  const std::string tail =
      "epoka: 18384 \nY0: 0.010000\nY1: 0.992638\nY2: 0.992638\nY3: 0.009277\n"
      "\nSIEC NAUCZONA -> KONIEC!\n\nWyniki:\nepoka: 18384 \n\n"
      "Y0: 0.010\nY1: 0.993\nY2: 0.993\nY3: 0.009\n\n" +
      pause_text();
  EXPECT_TRUE(ends_with(r.out, tail))
      << r.out.substr(r.out.size() - std::min<std::size_t>(400, r.out.size()));
  EXPECT_NE(r.out.find("\n\nepoka: 18383 \n"), std::string::npos);
}

// A run that can never train, and how the trainer ends it.
struct Untrainable {
  double wsp_ucz;
  double beta;
  std::int64_t last_epoch;
  const char* message;
};

void PrintTo(const Untrainable& u, std::ostream* os) { *os << u.wsp_ucz << " " << u.beta; }

class Untrainables : public testing::TestWithParam<Untrainable> {};

std::string without_nan_signs(std::string text) {
  for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) {
    text.erase(at, 1);
  }
  return text;
}

// Every epoch up to the one that shows it, exactly as a run that trains
// prints them; then the message in place of the results, and status 1.
TEST_P(Untrainables, EndInFailureAfterTheEpochThatShowsIt) {
  const Untrainable& u = GetParam();
  std::array<char, 64> typed{};
  std::snprintf(typed.data(), typed.size(), "%.17g\n%.17g\n", u.wsp_ucz, u.beta);
  const Result r = run(typed.data());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  xor_net::Network n;
  const std::string expected =
      printf_epochs(n, u.wsp_ucz, u.beta, u.last_epoch) + "\n" + u.message + "\n\n" + pause_text();
  // Whether a NaN prints as "nan" or "-nan" is the platform's: x86 makes
  // negative ones, AArch64 positive.
  EXPECT_TRUE(without_nan_signs(r.out) == without_nan_signs(expected))
      << run_program_detail::head(r.out);
}

const char* const kStall =
    "ZASTOJ UCZENIA -> WAGI PRZESTALY SIE ZMIENIAC, SIEC NIGDY SIE NIE NAUCZY!";

INSTANTIATE_TEST_SUITE_P(
    Table, Untrainables,
    testing::Values(Untrainable{1e300, 1, 3,
                                "UCZENIE ZALAMALO SIE -> WYJSCIA SIECI NIE SA JUZ LICZBAMI!"},
                    // No weight moves, so every later epoch would print the first again.
                    Untrainable{0, 1, 1, kStall}, Untrainable{1, 0, 1, kStall},
                    // Corrections far below the weights' last digit.
                    Untrainable{1e-300, 1, 1, kStall}));

// A refused word, and what the message says of it.
struct Refused {
  std::string word;
  std::string says;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.word.substr(0, 20); }

class RefusedWords : public testing::TestWithParam<Refused> {};

TEST_P(RefusedWords, AreNamedWithWhyAndAskedAgain) {
  const Refused& w = GetParam();
  const Result r = run(w.word + "\n0.5\n5\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find(w.says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("kropka"), std::string::npos) << r.err;
  // Standard output only shows the question once more.
  std::string expected = read_file(XOR_TEST_DATA "/run_0.5_5.txt") + pause_text();
  expected.insert(kBanner.size(), kAskRate);
  EXPECT_TRUE(r.out == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWords,
    testing::Values(Refused{"0,5", "\"0,5\" nie jest liczba."},
                    Refused{"1e400", "\"1e400\" nie miesci sie w liczbach typu double."},
                    Refused{"1e-400", "\"1e-400\" nie miesci sie w liczbach typu double."},
                    Refused{std::string(300, '7'), "...\" ma ponad 256 znakow."}));

TEST(Trainer, InputEndingBeforeTheNumbersEndsInFailure) {
  for (const char* typed : {"", "0.5\n", "0,5", "abc\nnan\n"}) {
    const Result r = run(typed);
    EXPECT_EQ(r.status, 1) << typed;
    EXPECT_NE(r.err.find("skonczyly"), std::string::npos) << typed;
    EXPECT_EQ(r.out.find("epoka"), std::string::npos) << typed;
    EXPECT_EQ(r.out.rfind(kBanner + kAskRate, 0), 0u) << typed;
  }
}

struct Arguments {
  const char* args;
  int status;
  const char* prints;  // the start of standard output
  const char* says;    // on standard error
};

void PrintTo(const Arguments& a, std::ostream* os) { *os << a.args; }

class TrainerArguments : public testing::TestWithParam<Arguments> {};

// Asked, the trainer answers as the other tools do; given its numbers on
// the command line, it says where they go and asks nothing, although
// numbers wait on its input.
TEST_P(TrainerArguments, AreAnsweredBeforeAnyQuestion) {
  const Arguments& a = GetParam();
  const Result r =
      run_shell("5\n1\n", std::string("$TRAINER ") + a.args + " < \"$IN\" > \"$OUT\" 2> \"$ERR\"");
  EXPECT_EQ(r.status, a.status) << r.err;
  EXPECT_EQ(r.out.rfind(a.prints, 0), 0U) << r.out.substr(0, 300);
  EXPECT_EQ(r.out.find("Podaj"), std::string::npos) << r.out.substr(0, 300);
  EXPECT_NE(r.err.find(a.says), std::string::npos) << r.err;
}

const char* const kWhereTheNumbersGo =
    "xor_trainer: program nie bierze argumentow: wspolczynnik uczenia i wspolczynnik beta czyta "
    "ze standardowego wejscia";

INSTANTIATE_TEST_SUITE_P(
    Table, TrainerArguments,
    testing::Values(Arguments{"--version", 0, "xor_trainer " XOR_VERSION "\n", ""},
                    Arguments{"--help", 0, "Uczy siec trzech neuronow funkcji XOR", ""},
                    Arguments{"-h", 0, "Uczy siec trzech neuronow funkcji XOR", ""},
                    Arguments{"5 1", 2, "", kWhereTheNumbersGo},
                    Arguments{"--uczenie 5 --beta 1", 2, "", kWhereTheNumbersGo},
                    Arguments{"--version --help", 2, "", "(xor_trainer --help opisuje"}));

TEST(TrainerArguments, HelpSaysWhereTheNumbersComeFrom) {
  const Result r = run_shell("", "$TRAINER --help > \"$OUT\" 2> \"$ERR\"");
  EXPECT_NE(r.out.find("Uzycie: xor_trainer\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("czyta je ze standardowego wejscia"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// A folder given as the input fails to be read: said so, not taken for the
// end of the input.
TEST(Trainer, InputThatCannotBeReadIsNamedAsSuch) {
  const Result r = run_shell("", "$TRAINER < / > \"$OUT\" 2> \"$ERR\"");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Blad: nie mozna czytac standardowego wejscia: "), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("skonczyly"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, kBanner + kAskRate);
}

// Learning rate 5 with beta 2 never trains, yet its weights never stop
// moving: the trainer goes on until it is stopped.
TEST(Trainer, RunThatNeverTrainsGoesOnUntilStopped) {
  const Result r = run_shell("5 2\n", "$TRAINER < \"$IN\" 2> \"$ERR\" | head -c 300000 > \"$OUT\"");
  EXPECT_GT(r.out.size(), 250000u);  // all that head let through, LF or CR LF
  EXPECT_NE(r.out.find("\nepoka: 4000 \nY0: "), std::string::npos);
  EXPECT_EQ(r.out.find("ZASTOJ"), std::string::npos);
}

TEST(Trainer, OutputThatCannotBeWrittenEndsTheRun) {
  const std::string message = "Blad: nie mozna zapisac wyjscia programu: ";
  // A closed pipe whose signal is ignored, and a full disk.
  const Result piped =
      run_shell("5 2\n",
                "(trap '' PIPE; $TRAINER < \"$IN\" 2> \"$ERR\"; echo $? > \"$OUT\") | head -c 10 "
                "> /dev/null");
  EXPECT_EQ(piped.out, "1\n");
  EXPECT_EQ(piped.err, message + (windows_build() ? "wyjscie nie przyjmuje zapisu.\n"
                                                  : "nikt juz z niego nie czyta.\n"));
  // /dev/full is Linux's; elsewhere the pipe alone has to do.
  for (const char* typed : {"5 2\n", "0.5 5\n"}) {
    const Result full = run_shell(typed,
                                  "if [ -e /dev/full ]; then $TRAINER < \"$IN\" > /dev/full 2> "
                                  "\"$ERR\"; echo $? > \"$OUT\"; else echo 1 > \"$OUT\"; fi");
    EXPECT_EQ(full.out, "1\n") << typed;
    EXPECT_TRUE(full.err.empty() || full.err == message + "brak miejsca na dysku.\n")
        << typed << full.err;
  }
}

// The harness's own bounds: a run that would never end on its own comes
// back cut, says how and why, and leaves none of its files behind.
struct Endless {
  const char* name;
  const char* shell;
  Bounds bounds;
  const char* says;
};

void PrintTo(const Endless& e, std::ostream* os) { *os << e.name; }

class Harness : public testing::TestWithParam<Endless> {};

TEST_P(Harness, CutsAnEndlessRun) {
  const Endless& e = GetParam();
  Result r;
  EXPECT_NONFATAL_FAILURE(r = run_shell("5 2\n", e.shell, "", e.bounds), e.says);
  EXPECT_NE(r.cut.find(e.says), std::string::npos) << r.cut;
  EXPECT_LT(r.out.size(), 3000u) << "a cut run's text is shown short";
  for (const char* file : {".in", ".sh", ".out", ".err"}) {
    const std::string path = run_program_detail::run_files() + file;
    EXPECT_FALSE(std::ifstream(path).is_open()) << path << " is left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Harness,
    testing::Values(
        // A run that never trains: the trainer writes until it is stopped.
        Endless{"WritingToAFile", "$TRAINER < \"$IN\" > \"$OUT\" 2> \"$ERR\"", Bounds{100000, 60},
                "cut at its bound of 100000 bytes a file: wrote 100000 bytes"},
        Endless{"WritingErrors", "$TRAINER < \"$IN\" > \"$ERR\" 2> \"$OUT\"", Bounds{100000, 60},
                "and 100000 bytes to $ERR"},
        // Waiting on a pipe nobody writes to: only the clock ends it.
        Endless{"Waiting", "sleep 600 | $TRAINER > \"$OUT\" 2> \"$ERR\"", Bounds{100000, 0.5},
                "run stopped at its timeout"}),
    [](const testing::TestParamInfo<Endless>& info) { return info.param.name; });

}  // namespace
