// Values as the sweep reads them: single values, ranges worked out in
// decimal, and lists of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "plan/range.h"
#include "text/number.h"

namespace {

struct RangeCase {
  const char* text;
  std::vector<std::string> values;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class GoodRanges : public testing::TestWithParam<RangeCase> {};

// Each value is worked out in decimal and is the double its text reads as,
// so typing the text into the trainer gives the same run.
TEST_P(GoodRanges, GiveTheirDecimalsExactly) {
  const RangeCase& c = GetParam();
  const xor_grid::Range range = xor_grid::parse_range(c.text, 1000000);
  ASSERT_EQ(range.error, "");
  std::vector<std::string> texts;
  for (const xor_grid::GridValue& v : range.values) {
    texts.push_back(v.text);
    EXPECT_EQ(v.value, xor_text::parse_number(v.text)) << v.text;
  }
  EXPECT_EQ(texts, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodRanges,
    testing::Values(
        RangeCase{"0.8:1.5:0.1", {"0.8", "0.9", "1", "1.1", "1.2", "1.3", "1.4", "1.5"}},
        RangeCase{"0:0.3:0.1", {"0", "0.1", "0.2", "0.3"}},
        RangeCase{"1:2:0.3", {"1", "1.3", "1.6", "1.9"}},
        RangeCase{"5e-1:1:25e-2", {"0.5", "0.75", "1"}},
        RangeCase{"-1:1:0.5", {"-1", "-0.5", "0", "0.5", "1"}},
        RangeCase{"1e3:3e3:1e3", {"1000", "2000", "3000"}},
        RangeCase{"0.10:0.30:0.10", {"0.1", "0.2", "0.3"}}, RangeCase{"0.5", {"0.5"}},
        // An end with more decimals than the start and the step.
        RangeCase{"0:1.05:0.1",
                  {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        RangeCase{"1:1.25:0.1", {"1", "1.1", "1.2"}},
        // A single value is read as the trainer reads it.
        RangeCase{"0x10", {"16"}}, RangeCase{"0x1.4p2", {"5"}},
        RangeCase{"1234567890123456789", {"1234567890123456768"}},
        RangeCase{"1.000000000000000000000000000001", {"1"}}, RangeCase{"4e-320", {"4e-320"}},
        RangeCase{"+2", {"2"}}, RangeCase{"1e-5", {"1e-05"}}, RangeCase{"0.1:0.1:5", {"0.1"}},
        // Shown in their shortest form, which reads back the same.
        RangeCase{"1e300", {"1e+300"}}, RangeCase{"1e19", {"1e+19"}}, RangeCase{"1e+19", {"1e+19"}},
        RangeCase{"10000000000000000000", {"1e+19"}},
        // Zeros that do not change the value are not digits.
        RangeCase{"1.0000000000000000000", {"1"}}, RangeCase{"0000000000000000000000.5", {"0.5"}},
        RangeCase{"0.000000000000000000000012345", {"1.2345e-23"}},
        RangeCase{"0:2e19:1e19", {"0", "1e+19", "2e+19"}},
        // 18 significant digits at most, as a range's end too.
        RangeCase{"0:123456789012345678:1e17", {"0", "1e+17"}},
        RangeCase{"-2e19:0:1e19", {"-2e+19", "-1e+19", "0"}},
        RangeCase{"1e300:3e300:1e300", {"1e+300", "2e+300", "3e+300"}},
        RangeCase{"0:1e-300:5e-301", {"0", "5e-301", "1e-300"}},
        // Far from zero, steps a few hundred times the resolution.
        RangeCase{"4.9999999:5.0000001:0.0000001", {"4.9999999", "5", "5.0000001"}},
        RangeCase{"1e15:1000000000000001:0.5",
                  {"1e+15", "1000000000000000.5", "1000000000000001"}}));

// A zoom far from zero: every value distinct, the last one met exactly.
TEST(GoodRanges, ZoomFarFromZeroGivesEveryStep) {
  const xor_grid::Range range = xor_grid::parse_range("4.99999:5.00001:0.0000001", 1000);
  ASSERT_EQ(range.error, "");
  ASSERT_EQ(range.values.size(), 201u);
  EXPECT_EQ(range.values[100].text, "5");
  EXPECT_EQ(range.values[1].text, "4.9999901");
  EXPECT_EQ(range.values.back().value, 5.00001);
  for (std::size_t k = 1; k < range.values.size(); ++k) {
    EXPECT_LT(range.values[k - 1].value, range.values[k].value) << k;
  }
}

TEST(GoodRanges, ThreeTenthsIsTheDoubleOfItsDecimal) {
  const xor_grid::Range range = xor_grid::parse_range("0:1:0.1", 100);
  ASSERT_EQ(range.values.size(), 11u);
  EXPECT_EQ(range.values[3].value, 0.3);
  EXPECT_NE(range.values[3].value, 0 + 3 * 0.1);
}

struct BadRange {
  const char* text;
  const char* says;
};

void PrintTo(const BadRange& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BadRanges : public testing::TestWithParam<BadRange> {};

TEST_P(BadRanges, AreRefusedWithAReason) {
  const BadRange& c = GetParam();
  const xor_grid::Range range = xor_grid::parse_range(c.text, 1000000);
  EXPECT_TRUE(range.values.empty());
  EXPECT_NE(range.error.find(c.says), std::string::npos) << range.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRanges,
    testing::Values(
        BadRange{"1:2", "OD:DO:KROK"}, BadRange{"1:2:3:4", "OD:DO:KROK"},
        BadRange{"1:2:0", "dodatni"}, BadRange{"1:2:-0.1", "dodatni"},
        BadRange{"2:1:0.1", "mniejsze"}, BadRange{"0,5", "nie jest liczba"},
        BadRange{"nan", "nie jest liczba"}, BadRange{"inf", "nie jest liczba"},
        BadRange{"", "nie jest liczba"}, BadRange{"1:2:", "nie jest liczba"},
        BadRange{"1e", "nie jest liczba"}, BadRange{"1e400", "double"},
        BadRange{"1e-350", "double"}, BadRange{"1e-999", "double"},
        BadRange{"0:1e-400:1", "\"1e-400\" nie miesci sie w liczbach typu double"},
        BadRange{"0:1:1e-7", "ponad 1000000"}, BadRange{"1e-300:1e300:1", "za duzo cyfr"},
        BadRange{"0:1:1e-999", "za duzo cyfr"},
        // A range is worked out in decimal; a single value may be any number.
        BadRange{"0x1:0x10:0x1", "\"0x1\" nie jest takim ulamkiem"},
        BadRange{"1.0000000000000000001:2:1", "\"1.0000000000000000001\" nie jest takim"},
        BadRange{"0:1234567890123456789:1", "18 cyfrach"}, BadRange{"1e300:2e300:0", "dodatni"},
        // Steps below a double's resolution at their values.
        BadRange{"1e16:10000000000000004:1",
                 "rozdzielczosci liczb double przy "
                 "wartosci 1e+16"},
        BadRange{"5:5.000000000000001:0.0000000000000001", "rozdzielczosci"},
        BadRange{"1e-320:2e-320:1e-330", "rozdzielczosci"}));

struct ListCase {
  const char* text;
  std::vector<std::string> values;  // empty when the list is refused
  const char* says;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Lists : public testing::TestWithParam<ListCase> {};

// Each item is a range of its own, read as parse_range reads it.
TEST_P(Lists, JoinTheirItemsInTheOrderWritten) {
  const ListCase& c = GetParam();
  const xor_grid::Range list = xor_grid::parse_list(c.text, 12);
  std::vector<std::string> texts;
  for (const xor_grid::GridValue& v : list.values) {
    texts.push_back(v.text);
    EXPECT_EQ(v.value, xor_text::parse_number(v.text)) << v.text;
  }
  EXPECT_EQ(texts, c.values);
  EXPECT_NE(list.error.find(c.says), std::string::npos) << list.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Lists,
    testing::Values(
        ListCase{"0.5,1,5", {"0.5", "1", "5"}, ""},
        ListCase{"0.5,1:3:1", {"0.5", "1", "2", "3"}, ""},
        ListCase{"0:0.3:0.1,5", {"0", "0.1", "0.2", "0.3", "5"}, ""},
        ListCase{"5,0.5", {"5", "0.5"}, ""}, ListCase{"1", {"1"}, ""},
        ListCase{"1,,2", {}, "nie jest liczba"}, ListCase{"1,", {}, "nie jest liczba"},
        ListCase{",1", {}, "nie jest liczba"}, ListCase{"1,2:1:1", {}, "mniejsze"},
        ListCase{"0:1:0.1,1:2:1", {}, "lista \"0:1:0.1,1:2:1\" ma ponad 12"},
        ListCase{"0:2:0.1", {}, "ponad 12"},
        // A number with a decimal comma is refused, with how to write it and
        // how to list the two values; lists people mean go through.
        ListCase{"0,5",
                 {},
                 "\"0,5\" wyglada na liczbe z przecinkiem dziesietnym: liczbe pisze "
                 "sie z kropka (\"0.5\"), a dwie wartosci tak, by jedna miala kropke "
                 "(\"0.0,5\")"},
        ListCase{"2,25", {}, "(\"2.25\")"}, ListCase{"-0,5", {}, "(\"-0.5\")"},
        ListCase{"0,5:1", {}, "(\"0.5:1\")"}, ListCase{"0,5e-1", {}, "(\"0.5e-1\")"},
        ListCase{"0,5E-1", {}, "(\"0.5E-1\")"}, ListCase{"1,2", {}, "(\"1.0,2\")"},
        ListCase{"1,2,3", {"1", "2", "3"}, ""}, ListCase{"1.0,2", {"1", "2"}, ""},
        ListCase{"1,2.5", {"1", "2.5"}, ""}, ListCase{"1,2:4:1", {"1", "2", "3", "4"}, ""},
        // In longer lists, a zero followed by digits alone is a decimal comma.
        ListCase{"0,5,1",
                 {},
                 "\"0,5,1\": \"0,5\" wyglada na liczbe z przecinkiem dziesietnym: "
                 "liczbe pisze sie z kropka (\"0.5\"), a dwie wartosci tak, by jedna "
                 "miala kropke (\"0.0,5\")"},
        ListCase{"0,5,1,5", {}, ": \"0,5\" wyglada"}, ListCase{"1,0,5", {}, ": \"0,5\" wyglada"},
        ListCase{"1,00,25", {}, "(\"00.25\")"}, ListCase{"-0,5,1", {}, "(\"-0.5\")"},
        ListCase{"0.5,1,5", {"0.5", "1", "5"}, ""}, ListCase{"0,0.5,1", {"0", "0.5", "1"}, ""},
        ListCase{"1,0,0.5", {"1", "0", "0.5"}, ""}));

}  // namespace
