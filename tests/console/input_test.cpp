#include "console/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "captured.h"
#include "console/output.h"
#include "text/number.h"

namespace {

using xor_text::Reading;

struct WordCase {
  const char* word;
  Reading reading;
  double value = 0.0;  // when it is a number
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << '"' << c.word << '"'; }

class ReadNumber : public testing::TestWithParam<WordCase> {};

TEST_P(ReadNumber, TakesOnlyWholeFiniteNumbers) {
  const WordCase& c = GetParam();
  const xor_text::Number n = xor_text::read_number(c.word);
  EXPECT_EQ(n.reading, c.reading);
  if (c.reading == Reading::number) {
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(xor_text::parse_number(c.word), c.value);
  } else {
    EXPECT_EQ(xor_text::parse_number(c.word), std::nullopt);
  }
}

constexpr Reading kNumber = Reading::number;
constexpr Reading kNotANumber = Reading::not_a_number;
constexpr Reading kOutOfRange = Reading::out_of_range;

INSTANTIATE_TEST_SUITE_P(
    Table, ReadNumber,
    testing::Values(
        WordCase{"0.5", kNumber, 0.5}, WordCase{"5e-1", kNumber, 0.5},
        WordCase{"5E-1", kNumber, 0.5}, WordCase{"-3", kNumber, -3.0}, WordCase{"+2", kNumber, 2.0},
        WordCase{".5", kNumber, 0.5}, WordCase{"5.", kNumber, 5.0},
        WordCase{"0x1p-1", kNumber, 0.5}, WordCase{"0x5", kNumber, 5.0},
        WordCase{"0x1.4p2", kNumber, 5.0}, WordCase{"1e308", kNumber, 1e308},
        WordCase{"4e-320", kNumber, 4e-320},  // subnormal, but a double all the same
        WordCase{"0", kNumber, 0.0}, WordCase{"-0", kNumber, 0.0},
        // More digits than a double keeps: rounded, as the C library rounds.
        WordCase{"0.5000000000000000000000000000001", kNumber, 0.5},
        WordCase{"1234567890123456789012345678901", kNumber, 1234567890123456789012345678901.0},
        // A decimal comma, words, not-a-number and out of range.
        WordCase{"0,5", kNotANumber}, WordCase{"abc", kNotANumber}, WordCase{"5abc", kNotANumber},
        WordCase{"1e", kNotANumber}, WordCase{"--1", kNotANumber}, WordCase{"", kNotANumber},
        WordCase{"nan", kNotANumber}, WordCase{"NAN(1)", kNotANumber}, WordCase{"inf", kNotANumber},
        WordCase{"-infinity", kNotANumber}, WordCase{"1e309", kOutOfRange},
        WordCase{"-1e309", kOutOfRange}, WordCase{"1e999", kOutOfRange},
        WordCase{"1e-400", kOutOfRange}, WordCase{"1e-999", kOutOfRange}));

TEST(ReadNumber, RefusesAnEmbeddedNul) {
  EXPECT_EQ(xor_text::read_number(std::string("1\0"
                                              "2",
                                              3))
                .reading,
            kNotANumber);
}

// One dialogue: what the user typed, what each prompt got.
struct Dialogue {
  std::string typed;
  std::ostringstream err;
  std::string shown;

  std::optional<double> ask(std::istringstream& in, const char* prompt) {
    std::optional<double> value;
    shown += captured([&](xor_console::Output& out) {
      value = xor_console::ask_parameter(in, out, err, prompt);
    });
    return value;
  }
};

struct DialogueCase {
  const char* name;
  std::string typed;
  std::optional<double> first;
  std::optional<double> second;  // only asked when the first was read
  int prompts;                   // prompts shown in all
  const char* named;             // a word the error messages must name, or ""
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class AskParameter : public testing::TestWithParam<DialogueCase> {};

TEST_P(AskParameter, ReadsOrAsksAgain) {
  const DialogueCase& c = GetParam();
  std::istringstream in(c.typed);
  Dialogue d;
  EXPECT_EQ(d.ask(in, "A: "), c.first);
  if (c.first) {
    EXPECT_EQ(d.ask(in, "B: "), c.second);
  }
  int prompts = 0;
  for (std::size_t at = d.shown.find(": "); at != std::string::npos;
       at = d.shown.find(": ", at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, c.prompts) << d.shown;
  EXPECT_NE(d.err.str().find(c.named), std::string::npos) << d.err.str();
  EXPECT_LT(d.err.str().size(), 1000u) << "messages must stay short";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AskParameter,
    testing::Values(
        DialogueCase{"TwoLines", "5\n1\n", 5.0, 1.0, 2, ""},
        DialogueCase{"OneLine", "5 1\n", 5.0, 1.0, 2, ""},
        DialogueCase{"BlankLinesAndSpaces", "\n\n   \t0.5\n\n  2", 0.5, 2.0, 2, ""},
        DialogueCase{"DecimalCommaAskedAgain", "0,5\n0.5\n2\n", 0.5, 2.0, 3, "\"0,5\""},
        // The rest of a refused line goes with it.
        DialogueCase{"RestOfLineDropped", "0,5 7\n0.25 3\n", 0.25, 3.0, 3, "0,5"},
        DialogueCase{"NanRefused", "nan\n1\n2\n", 1.0, 2.0, 3, "\"nan\""},
        DialogueCase{"SecondRefused", "1 x\n2\n", 1.0, 2.0, 3, "\"x\""},
        DialogueCase{"EmptyInput", "", std::nullopt, std::nullopt, 1, "skonczyly"},
        DialogueCase{"OnlySpace", " \n\n", std::nullopt, std::nullopt, 1, "skonczyly"},
        DialogueCase{"EndAfterRefusal", "abc", std::nullopt, std::nullopt, 2, "skonczyly"},
        DialogueCase{"EndBeforeSecond", "0.5\n", 0.5, std::nullopt, 2, "skonczyly"},
        DialogueCase{"LongWordCut", std::string(100000, '7') + "\n3\n4\n", 3.0, 4.0, 3, "7777..."},
        // A refused word is named with why: too long, too large or small, not a number.
        DialogueCase{"LongNumberIsTooLong", std::string(257, '7') + "\n3\n4\n", 3.0, 4.0, 3,
                     "7777...\" ma ponad 256 znakow."},
        DialogueCase{"NumberOfTheLongestWordIsTaken", "0." + std::string(253, '0') + "5\n4\n",
                     5e-254, 4.0, 2, ""},
        DialogueCase{"OverflowDoesNotFit", "1e400\n3 4", 3.0, 4.0, 3,
                     "\"1e400\" nie miesci sie w liczbach typu double."},
        DialogueCase{"UnderflowDoesNotFit", "-1e-400\n3 4", 3.0, 4.0, 3,
                     "\"-1e-400\" nie miesci sie w liczbach typu double."},
        DialogueCase{"WordIsNotANumber", "1e400x\n3 4", 3.0, 4.0, 3, "\"1e400x\" nie jest liczba."},
        DialogueCase{"UnprintableShownSafely", "\x1b[2J\n3 4", 3.0, 4.0, 3, "\"?[2J\""},
        // A UTF-8 byte-order mark counts only where input begins.
        DialogueCase{"ByteOrderMarkSkipped",
                     "\xEF\xBB\xBF"
                     "5\n1\n",
                     5.0, 1.0, 2, ""},
        DialogueCase{"ByteOrderMarkThenSpace", "\xEF\xBB\xBF \n 5 1", 5.0, 1.0, 2, ""},
        DialogueCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", std::nullopt, std::nullopt, 1,
                     "skonczyly"},
        DialogueCase{"ByteOrderMarkLaterIsRefused",
                     "5\n\xEF\xBB\xBF"
                     "1\n2\n",
                     5.0, 2.0, 3, "\"???1\""},
        DialogueCase{"HalfAMarkIsRefused",
                     "\xEF\xBB"
                     "5\n6 7\n",
                     6.0, 7.0, 3, "\"??5\""}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return info.param.name; });

TEST(ReadWord, LeavesTheEndingCharacterAndBoundsTheWord) {
  std::istringstream in("  12\nx" + std::string(5000, 'y') + " z");
  const auto first = xor_console::read_word(in);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "12");
  EXPECT_EQ(in.peek(), '\n');
  const auto second = xor_console::read_word(in);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->too_long);
  EXPECT_EQ(second->text.size(), xor_console::kMaxWord);
  EXPECT_EQ(xor_console::read_word(in)->text, "z");
  EXPECT_FALSE(xor_console::read_word(in));
}

}  // namespace
