// What the tools share on their command line: user text in messages and the
// progress line.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/quote.h"

namespace {

struct Quoting {
  std::string text;
  std::string shown;
};

void PrintTo(const Quoting& q, std::ostream* os) { *os << xor_text::quote(q.text); }

class Quoted : public testing::TestWithParam<Quoting> {};

TEST_P(Quoted, ShowsTextSafely) {
  const Quoting& q = GetParam();
  EXPECT_EQ(xor_text::quote(q.text), q.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Quoted,
    testing::Values(
        Quoting{"0.5", "\"0.5\""}, Quoting{"", "\"\""},
        Quoting{"\x1b[2J\x1b]0;x\a", "\"\\x1b[2J\\x1b]0;x\\x07\""},
        Quoting{"a\nb\rc\td", "\"a\\x0ab\\x0dc\\x09d\""},
        Quoting{std::string("a\0b", 3), "\"a\\x00b\""}, Quoting{"\x7f\x9b", "\"\\x7f\\x9b\""},
        // Polish letters and other well-formed characters as they are.
        Quoting{"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", "\"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\""},
        Quoting{"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
        // C1 controls, overlong, cut, stray, surrogate and too large forms not.
        Quoting{std::string("\xc2\x9b") + "2J", "\"\\xc2\\x9b2J\""},
        Quoting{"\xc2\xa0", "\"\xc2\xa0\""},
        Quoting{"\xc0\xaf\xe0\x80\xaf", "\"\\xc0\\xaf\\xe0\\x80\\xaf\""},
        Quoting{"a\xc4", "\"a\\xc4\""}, Quoting{"\x87w", "\"\\x87w\""},
        Quoting{"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
        Quoting{"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
        // A character counts once toward the cut, and is never cut in two.
        Quoting{std::string(47, 'a') + "\xc4\x87\xc4\x87",
                "\"" + std::string(47, 'a') + "\xc4\x87...\""},
        Quoting{"say \"x\" \\", "\"say \\\"x\\\" \\\\\""},
        Quoting{std::string(48, '7'), "\"" + std::string(48, '7') + "\""},
        Quoting{std::string(100000, '7'), "\"" + std::string(48, '7') + "...\""},
        // An escape is never cut in two.
        Quoting{std::string(46, '7') + "\x1b" + "77", "\"" + std::string(46, '7') + "...\""}));

class QuotedToType : public testing::TestWithParam<Quoting> {};

// A plain name stays whole, to be typed again; any other is shown safely.
TEST_P(QuotedToType, KeepsOnlyPlainTextWhole) {
  const Quoting& q = GetParam();
  EXPECT_EQ(xor_text::quote_to_type(q.text), q.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedToType,
    testing::Values(Quoting{"wyniki/m.stan", "\"wyniki/m.stan\""},
                    Quoting{std::string(100, 'a'), "\"" + std::string(100, 'a') + "\""},
                    Quoting{"a\x1b[31m", "\"a\\x1b[31m\""}, Quoting{"$HOME.st", "\"$HOME.st\""},
                    Quoting{"x\"y", "\"x\\\"y\""},
                    Quoting{"wyniki/\xc4\x87w.stan", "\"wyniki/\xc4\x87w.stan\""},
                    Quoting{"\xc4.stan", "\"\\xc4.stan\""}));

struct Count {
  const char* text;
  std::optional<std::int64_t> value;  // from 1 to the largest count
};

void PrintTo(const Count& c, std::ostream* os) { *os << xor_text::quote(c.text); }

class Counts : public testing::TestWithParam<Count> {};

TEST_P(Counts, AreDecimalWholeNumbersOfAtMost18Digits) {
  const Count& c = GetParam();
  EXPECT_EQ(xor_cli::count_of(c.text, 1, xor_cli::kMostCount), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, Counts,
                         testing::Values(Count{"1", 1}, Count{"+10", 10}, Count{"010", 10},
                                         Count{"00000000000000000000001", 1},
                                         Count{"999999999999999999", 999999999999999999},
                                         Count{"1000000000000000000", std::nullopt},
                                         Count{"9999999999999999999", std::nullopt},
                                         Count{"99999999999999999999999", std::nullopt},
                                         Count{"0", std::nullopt}, Count{"-1", std::nullopt},
                                         Count{"+", std::nullopt}, Count{"", std::nullopt},
                                         Count{"1e3", std::nullopt}, Count{"0x10", std::nullopt},
                                         Count{"1.0", std::nullopt}, Count{" 1", std::nullopt},
                                         Count{"1 ", std::nullopt}, Count{"++1", std::nullopt}));

struct Line {
  std::size_t done;
  std::size_t total;
  int width;
  std::string line;
  double seconds = 12.34;
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << l.done << "/" << l.total << " after " << l.seconds << " s in " << l.width;
}

class ProgressLines : public testing::TestWithParam<Line> {};

TEST_P(ProgressLines, FitTheTerminal) {
  const Line& l = GetParam();
  const std::string line = xor_cli::progress_line(l.done, l.total, "komorek", l.seconds, l.width);
  EXPECT_EQ(line, l.line);
  EXPECT_LT(line.size(), static_cast<std::size_t>(l.width > 0 ? l.width : 80));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLines,
    testing::Values(
        Line{10, 40, 80,
             "[#######-----------------------] 10/40 komorek, 12.3 s, jeszcze ok. 37 s"},
        Line{10, 40, 0, "[#######-----------------------] 10/40 komorek, 12.3 s, jeszcze ok. 37 s"},
        Line{40, 40, 120, "[##############################] 40/40 komorek, 12.3 s"},
        Line{0, 40, 40, "[----------------] 0/40 komorek, 12.3 s"},
        // The estimate goes first, then the bar, then the end of the text.
        Line{20, 40, 48, "[##---] 20/40 komorek, 12.3 s, jeszcze ok. 12 s"},
        Line{20, 40, 47, "[###########-----------] 20/40 komorek, 12.3 s"},
        Line{20, 40, 40, "[#######--------] 20/40 komorek, 12.3 s"},
        Line{20, 40, 30, "[##---] 20/40 komorek, 12.3 s"},
        Line{20, 40, 28, "20/40 komorek, 12.3 s"}, Line{20, 40, 12, "20/40 komor"},
        Line{20, 40, 1, ""},
        Line{999999, 1000000, 60, "[########-] 999999/1000000 komorek, 12.3 s, jeszcze ok. 1 s"},
        // The estimate in seconds, minutes or hours, whichever it rounds to.
        Line{1, 2, 80, "[###############---------------] 1/2 komorek, 59.4 s, jeszcze ok. 59 s",
             59.4},
        Line{1, 2, 80, "[###############---------------] 1/2 komorek, 59.5 s, jeszcze ok. 1 min",
             59.5},
        Line{1, 2, 80, "[###############---------------] 1/2 komorek, 3569.0 s, jeszcze ok. 59 min",
             3569},
        Line{1, 2, 80, "[###############---------------] 1/2 komorek, 3570.0 s, jeszcze ok. 1 h",
             3570},
        Line{1, 1000000, 100,
             "[------------------------------] 1/1000000 komorek, 1000000000.0 s, jeszcze ok. "
             "1000000 h",
             1e9}));

// Lines at every width from 1 column up, each drawn over a shorter and a
// longer one: never into the last column, yet over all of the old line
// that the terminal still shows.
class ProgressWidths : public testing::TestWithParam<int> {};

TEST_P(ProgressWidths, NeverReachTheLastColumn) {
  const int width = GetParam();
  const std::size_t room = static_cast<std::size_t>(width) - 1;
  for (const Line& l : {Line{0, 40, width, "", 0}, Line{10, 40, width, "", 12.34},
                        Line{40, 40, width, "", 99.9}, Line{3, 1000000, width, "", 1e9}}) {
    const std::string line =
        xor_cli::progress_line(l.done, l.total, "przebiegow", l.seconds, width);
    EXPECT_LE(line.size(), room) << line;
    for (const std::size_t shown : {std::size_t{0}, line.size() + 20, std::size_t{500}}) {
      const std::string drawn = xor_cli::redraw(line, shown, width);
      EXPECT_EQ(drawn.rfind("\r" + line, 0), 0U) << drawn;
      EXPECT_LE(drawn.size() - 1, room) << drawn;
      EXPECT_GE(drawn.size() - 1, std::min(shown, room)) << drawn;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressWidths, testing::Range(1, 100));

struct Redraw {
  std::string line;
  std::size_t shown;
  int width;
  std::string drawn;
};

void PrintTo(const Redraw& r, std::ostream* os) {
  *os << '"' << r.line << "\" over " << r.shown << " in " << r.width;
}

class Redraws : public testing::TestWithParam<Redraw> {};

TEST_P(Redraws, CoverTheOldLineWithinTheWidth) {
  const Redraw& r = GetParam();
  EXPECT_EQ(xor_cli::redraw(r.line, r.shown, r.width), r.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Redraws,
    testing::Values(Redraw{"abc", 0, 80, "\rabc"}, Redraw{"abc", 6, 80, "\rabc   "},
                    // The terminal has narrowed since the old line was drawn.
                    Redraw{"abc", 6, 5, "\rabc "}, Redraw{"abcdef", 0, 4, "\rabc"},
                    Redraw{"", 10, 1, "\r"},
                    // A terminal that does not say its width is taken as 80 columns.
                    Redraw{"abc", 100, 0, "\rabc" + std::string(76, ' ')}));

// The bar only where it is seen, and never between rows on the same screen.
TEST(ProgressBar, DrawnOnlyWhereItKeepsApartFromTheRows) {
  struct Case {
    bool errors_on_terminal, output_on_terminal, rows_stream, wanted;
  };
  const std::vector<Case> cases = {
      {true, true, true, false},    // rows on the screen: the bar would stick to them
      {true, true, false, true},    // a table printed once the bar has finished
      {true, false, true, true},    // rows to a file or pipe
      {true, false, false, true},   //
      {false, true, true, false},   // standard error not a terminal: no bar
      {false, false, false, false}  //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xor_cli::progress_wanted(c.errors_on_terminal, c.output_on_terminal, c.rows_stream),
              c.wanted)
        << c.errors_on_terminal << c.output_on_terminal << c.rows_stream;
  }
}

}  // namespace
