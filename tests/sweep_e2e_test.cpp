// Runs the built xor_sweep, and the trainer beside it for the same pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "run_program.h"

namespace {

Result sweep(const std::string& args) {
  return run_shell("", "$SWEEP " + args + " > \"$OUT\" 2> \"$ERR\"",
                   "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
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
  // "0.5,5,221,nauczona" gives 221 and "nauczona". Rows after the first are ignored. std::stoll
  // throws when there is no number, so callers check the exit status before they come here.
  return {std::stoll(epochs), state};
}

// Rate and beta stay text, so both programs are given the same characters and each does its own
// parsing.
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
  if (state == "nauczona" || state == "nan") {
    // The trainer ends at that very epoch.
    const Result t = run_shell(typed, "$TRAINER < \"$IN\" > \"$OUT\" 2> \"$ERR\"");
    EXPECT_EQ(t.status, state == "nauczona" ? 0 : 1);
    EXPECT_NE(t.out.find(last), std::string::npos);
    EXPECT_EQ(t.out.find(next), std::string::npos);
  } else {
    // The trainer is still going past that epoch; after a stall every
    // report repeats the stalled epoch's outputs.
    const Result t = run_shell(typed, "$TRAINER < \"$IN\" 2> \"$ERR\" | head -c " +
                                          std::to_string(80 * epochs + 2000) + " > \"$OUT\"");
    EXPECT_EQ(t.out.find("KONIEC"), std::string::npos);
    const std::size_t at = t.out.find(last);
    const std::size_t after = t.out.find(next);
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(after, std::string::npos);
    if (state == "zastoj") {
      const std::string outputs = t.out.substr(t.out.find('Y', at), after - t.out.find('Y', at));
      const std::size_t y_next = t.out.find('Y', after);
      EXPECT_EQ(t.out.substr(y_next, outputs.size()), outputs);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CellsAgainstTheTrainer,
                         testing::Values(Pair{"0.5", "5", "1000000", "nauczona"},
                                         Pair{"5", "1", "1000000", "nauczona"},
                                         Pair{"1e300", "1", "1000000", "nan"},
                                         Pair{"0", "1", "1000000", "zastoj"},
                                         Pair{"5", "2", "300", "limit"}));

TEST(Sweep, CsvDoesNotDependOnTheThreads) {
  // Five rates by five betas make 25 cells. With five threads they may finish in any order, so
  // equal output means the rows are put back in grid order.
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
  // The range 1:5:4 is start, end and step, so the columns are 1 and 5. At beta 1 the cell has not
  // trained within 1000 epochs and shows L; at beta 5 it shows its epoch, 221.
  EXPECT_NE(r.out.find("wsp_ucz \\ beta  1    5\n0.5             L  221\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Legenda"), std::string::npos);
}

struct BadCall {
  const char* args;
  int status;
  const char* says;
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.args; }

class BadCalls : public testing::TestWithParam<BadCall> {};

TEST_P(BadCalls, SayWhatIsWrongAndPrintNothing) {
  const BadCall& c = GetParam();
  const Result r = sweep(c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCalls,
    testing::Values(BadCall{"--beta 1", 2, "wymagan"},
                    BadCall{"--uczenie 1:2:0 --beta 1", 2, "dodatni"},
                    BadCall{"--uczenie 1:2:-1 --beta 1", 2, "dodatni"},
                    BadCall{"--uczenie 2:1:0.1 --beta 1", 2, "mniejsze"},
                    BadCall{"--uczenie 0:1:0.00001 --beta 0:1:0.00001", 2, "10000200001 komorek"},
                    BadCall{"--uczenie nan --beta 1", 2, "nie jest liczba"},
                    BadCall{"--uczenie 1 --beta 1e999", 2, "nie jest liczba"},
                    BadCall{"--uczenie 1e400 --beta 1", 2, "double"},
                    BadCall{"--uczenie 0,5 --beta 1", 2, "kropka"},
                    BadCall{"--uczenie 1 --beta 1 --limit-epok 0", 2, "--limit-epok"},
                    BadCall{"--uczenie 1 --beta 1 --limit-epok 1.5", 2, "--limit-epok"},
                    BadCall{"--uczenie 1 --beta 1 --watki 0", 2, "--watki"},
                    BadCall{"--uczenie 1 --beta 1 --watki many", 2, "--watki"},
                    BadCall{"--uczenie 1 --beta 1 --bogus", 2, "--bogus"},
                    BadCall{"--uczenie 1 --beta 1 extra", 2, "extra"},
                    BadCall{"--uczenie 1 --beta", 2, "wartosci"},
                    BadCall{"--uczenie 1 --beta 1 --svg /nonexistent/dir/x.svg", 1,
                            "/nonexistent/dir/x.svg"}));

TEST(Sweep, PictureIsWrittenWhole) {
  const Result r = run_shell(
      "",
      "$SWEEP --uczenie 0:1:0.5 --beta 1:5:4 --limit-epok 2000 --svg \"$IN.svg\" > \"$OUT\" 2> "
      "\"$ERR\"; cat \"$IN.svg\" > \"$ERR\"; ls \"$IN\"* > \"$OUT\"; rm -f \"$IN.svg\"",
      "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
  // The script has put the picture into $ERR and the list of files into $OUT, so the two results
  // do not hold what the sweep itself printed. The listing takes in all names beginning with $IN,
  // which would show a temporary left beside the picture.
  EXPECT_EQ(r.err.rfind("<?xml", 0), 0u);
  EXPECT_NE(r.err.find("</svg>"), std::string::npos);
  EXPECT_EQ(r.out.find(".tmp"), std::string::npos) << "the temporary file is gone: " << r.out;
}

TEST(Sweep, HelpShowsTheUsage) {
  const Result r = sweep("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--uczenie", "--beta", "--limit-epok", "--watki", "--csv", "--svg"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
