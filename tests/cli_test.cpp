// What the tools share on their command line: user text in messages and the
// progress line.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/quote.h"

namespace {

struct Quoting {
  std::string text;
  std::string shown;
};

void PrintTo(const Quoting& q, std::ostream* os) { *os << xor_cli::quote(q.text); }

class Quoted : public testing::TestWithParam<Quoting> {};

TEST_P(Quoted, ShowsTextSafely) {
  const Quoting& q = GetParam();
  EXPECT_EQ(xor_cli::quote(q.text), q.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Quoted,
    testing::Values(Quoting{"0.5", "\"0.5\""}, Quoting{"", "\"\""},
                    Quoting{"\x1b[2J\x1b]0;x\a", "\"\\x1b[2J\\x1b]0;x\\x07\""},
                    Quoting{"a\nb\rc\td", "\"a\\x0ab\\x0dc\\x09d\""},
                    Quoting{std::string("a\0b", 3), "\"a\\x00b\""},
                    Quoting{"\x7f\x9b", "\"\\x7f\\x9b\""},
                    Quoting{"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87",
                            "\"za\\xc5\\xbc\\xc3\\xb3\\xc5\\x82\\xc4\\x87\""},
                    Quoting{"say \"x\" \\", "\"say \\\"x\\\" \\\\\""},
                    Quoting{std::string(48, '7'), "\"" + std::string(48, '7') + "\""},
                    Quoting{std::string(100000, '7'), "\"" + std::string(48, '7') + "...\""},
                    // An escape is never cut in two.
                    Quoting{std::string(46, '7') + "\x1b" + "77",
                            "\"" + std::string(46, '7') + "...\""}));

struct Line {
  std::size_t done;
  std::size_t total;
  int width;
  std::string line;
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << l.done << "/" << l.total << " in " << l.width;
}

class ProgressLines : public testing::TestWithParam<Line> {};

TEST_P(ProgressLines, FitTheTerminal) {
  const Line& l = GetParam();
  const std::string line = xor_cli::progress_line(l.done, l.total, "komorek", 12.34, l.width);
  EXPECT_EQ(line, l.line);
  EXPECT_LT(line.size(), static_cast<std::size_t>(l.width > 0 ? l.width : 80));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLines,
    testing::Values(Line{10, 40, 80, "[#######-----------------------] 10/40 komorek, 12.3 s"},
                    Line{10, 40, 0, "[#######-----------------------] 10/40 komorek, 12.3 s"},
                    Line{40, 40, 120, "[##############################] 40/40 komorek, 12.3 s"},
                    Line{0, 40, 40, "[----------------] 0/40 komorek, 12.3 s"},
                    Line{20, 40, 40, "[#######--------] 20/40 komorek, 12.3 s"},
                    Line{20, 40, 30, "[##---] 20/40 komorek, 12.3 s"},
                    Line{20, 40, 28, "20/40 komorek, 12.3 s"}, Line{20, 40, 12, "20/40 komor"},
                    Line{20, 40, 1, ""},
                    Line{999999, 1000000, 60,
                         "[#########################-] 999999/1000000 komorek, 12.3 s"}));

}  // namespace
