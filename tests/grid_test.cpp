#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "heatmap_of.h"
#include "picture/svg.h"
#include "plan/range.h"
#include "reports/heatmap.h"
#include "reports/map_pictures.h"
#include "reports/text_report.h"
#include "text/number.h"

namespace {

using xor_run::State;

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

TEST(Reports, ShowEveryCellInItsPlace) {
  const xor_grid::Range rates = xor_grid::parse_range("0:0.5:0.5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
  const std::vector<xor_grid::Cell> cells = {
      {State::stalled, 1}, {State::stalled, 1}, {State::limit, 2000}, {State::trained, 221}};
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 2000);
  const xor_grid::Grid grid(plan, cells);
  const std::string table = xor_grid::table(grid);
  EXPECT_NE(table.find("\n0.5             L  221\n"), std::string::npos) << table;
  EXPECT_NE(table.find("ciagu 2000 epok"), std::string::npos) << table;
  const std::string picture = xor_grid::svg(grid);
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n");
  EXPECT_NE(picture.find("wsp_ucz 0.5, beta 5: nauczona, 221 epok"), std::string::npos);
}

// On a narrow terminal the columns go in blocks, each with the rates again,
// no line as wide as the terminal.
TEST(Reports, TableFitsATerminalsWidthInBlocks) {
  const xor_grid::Range rates = xor_grid::parse_range("0.5:1:0.5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:4:1", 10);
  const std::vector<xor_grid::Cell> cells = {{State::trained, 181755}, {State::trained, 80854},
                                             {State::limit, 200000},   {State::trained, 28535},
                                             {State::trained, 90877},  {State::trained, 40427},
                                             {State::nan, 3},          {State::stalled, 1}};
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 200000);
  const xor_grid::Grid grid(plan, cells);
  const std::string narrow = xor_grid::table(grid, 40);
  EXPECT_EQ(narrow.substr(0, narrow.find("\nLegenda")),
            "Epoka, w ktorej siec zostala nauczona\n"
            "\nwsp_ucz \\ beta       1      2    3\n"
            "0.5             181755  80854    L\n"
            "1                90877  40427  NaN\n"
            "\nwsp_ucz \\ beta      4\n"
            "0.5             28535\n"
            "1                   Z\n");
  // Wide enough, or no terminal: one block, as ever.
  EXPECT_EQ(xor_grid::table(grid, 80), xor_grid::table(grid));
  EXPECT_EQ(xor_grid::table(grid).find("\nwsp_ucz \\ beta       1      2    3      4\n"),
            std::string("Epoka, w ktorej siec zostala nauczona\n").size());
}

// The room a text of a heatmap takes on the page, from its position, anchor,
// turn and the writer's estimate of its length.
struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

struct Text {
  std::string content;
  double x, y, rotate;
  Box box;
};

double attribute(const std::string& attributes, const std::string& name, double otherwise) {
  std::smatch m;
  return std::regex_search(attributes, m, std::regex(" " + name + "=\"(-?[0-9.]+)\""))
             ? std::stod(m[1])
             : otherwise;
}

std::vector<Text> texts_of(const std::string& svg) {
  std::vector<Text> texts;
  const std::regex element("<text ([^>]*)>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string a = " " + std::string((*it)[1]);
    Text t{(*it)[2], attribute(a, "x", 0), attribute(a, "y", 0), 0, {}};
    std::smatch m;
    if (std::regex_search(a, m, std::regex("rotate\\((-?[0-9.]+) "))) {
      t.rotate = std::stod(m[1]);
    }
    const double size = attribute(a, "font-size", 11);
    const double w = xor_picture::text_width(t.content, size);
    const double from = a.find("text-anchor=\"end\"") != std::string::npos      ? -w
                        : a.find("text-anchor=\"middle\"") != std::string::npos ? -w / 2
                                                                                : 0;
    // The corners about (x, y), above and below the baseline, then turned.
    const double turn = t.rotate * std::acos(-1.0) / 180;
    t.box = {1e9, 1e9, -1e9, -1e9};
    for (const double dx : {from, from + w}) {
      for (const double dy : {-0.8 * size, 0.25 * size}) {
        const double px = t.x + dx * std::cos(turn) - dy * std::sin(turn);
        const double py = t.y + dx * std::sin(turn) + dy * std::cos(turn);
        t.box = {std::min(t.box.left, px), std::min(t.box.top, py), std::max(t.box.right, px),
                 std::max(t.box.bottom, py)};
      }
    }
    texts.push_back(t);
  }
  return texts;
}

struct Page {
  double width = 0, height = 0;
  Box area{};
};

Page page_of(const std::string& svg) {
  Page p;
  std::smatch m;
  if (std::regex_search(svg, m, std::regex("<svg [^>]*width=\"([0-9.]+)\" height=\"([0-9.]+)\""))) {
    p.width = std::stod(m[1]);
    p.height = std::stod(m[2]);
  }
  if (std::regex_search(svg, m,
                        std::regex("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" "
                                   "height=\"([0-9.]+)\" fill=\"none\" stroke=\"#000000\" "
                                   "stroke-width=\"1\""))) {
    const double x = std::stod(m[1]);
    const double y = std::stod(m[2]);
    p.area = {x, y, x + std::stod(m[3]), y + std::stod(m[4])};
  }
  return p;
}

struct Axes {
  const char* rates;
  const char* betas;
  std::int64_t limit;
};

void PrintTo(const Axes& a, std::ostream* os) { *os << a.rates << " x " << a.betas; }

// The heatmap of an all-limit grid on these axes, vector or raster as the
// sweep would draw it.
std::string heatmap(const Axes& a) {
  const xor_grid::Range rates = xor_grid::parse_list(a.rates, 1 << 20);
  const xor_grid::Range betas = xor_grid::parse_list(a.betas, 1 << 20);
  const std::uint64_t total = rates.values.size() * betas.values.size();
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, a.limit);
  xor_grid::MapPictures maps(plan, false, true, 1);
  const std::vector<xor_grid::Cell> cells(total, {State::limit, a.limit});
  if (maps.svg_from_cells()) {
    return heatmap_of(rates.values, betas.values, cells, a.limit);
  }
  for (std::uint64_t k = 0; k < total; ++k) {
    maps.set({k, cells[k]});
  }
  return maps.svg();
}

class Heatmaps : public testing::TestWithParam<Axes> {};

// Labels of any length stay on the page, off the cells and clear of the
// axis titles and the legend.
TEST_P(Heatmaps, KeepEveryTextOnThePageAndApart) {
  const std::string svg = heatmap(GetParam());
  const Page page = page_of(svg);
  const std::vector<Text> texts = texts_of(svg);
  ASSERT_GT(page.area.right, page.area.left) << svg.substr(0, 2000);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    const bool mark = t.x > page.area.left && t.x < page.area.right && t.y > page.area.top &&
                      t.y < page.area.bottom;
    if (mark) {
      continue;  // a cell's own mark
    }
    EXPECT_GE(t.box.left, 0) << t.content;
    EXPECT_GE(t.box.top, 0) << t.content;
    EXPECT_LE(t.box.right, page.width) << t.content;
    EXPECT_LE(t.box.bottom, page.height) << t.content;
    EXPECT_FALSE(t.box.overlaps(page.area)) << t.content;
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      // Labels turned alike lie side by side, whatever their boxes say.
      if (t.rotate != 0 && t.rotate == texts[j].rotate) {
        continue;
      }
      EXPECT_FALSE(t.box.overlaps(texts[j].box)) << t.content << " / " << texts[j].content;
    }
  }
}

// One value on an axis still gives an area a reader can see.
TEST_P(Heatmaps, HaveAnAreaOfReadableSides) {
  const Page page = page_of(heatmap(GetParam()));
  const double width = page.area.right - page.area.left;
  const double height = page.area.bottom - page.area.top;
  EXPECT_GE(width, 240);
  EXPECT_GE(height, 240);
  EXPECT_LE(width, 3 * height);
  EXPECT_LE(height, 3 * width);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Heatmaps,
    testing::Values(Axes{"0.123456789012345678,1.5", "2.12345678901234567,1", 100000},
                    Axes{"1e300,1", "1e300,2", 1000},
                    Axes{"-1.2345678901234567e-300,1", "-1.2345678901234567e-300,0.5",
                         1000000000000},
                    Axes{"0.5:5:0.5", "0.5:5:0.5", 200000}, Axes{"0.01:2:0.01", "1", 1000},
                    Axes{"1", "0.01:2:0.01", 1000}, Axes{"1", "1", 1000},
                    Axes{"1:400:1", "0.001:0.3:0.001", 1000},
                    Axes{"1e-300,2e-300", "1:5000:1", 1000}));

TEST(Heatmap, OfABigGridEmbedsItsRasterSharp) {
  const std::string svg = heatmap({"1", "1:5000:1", 1000});
  EXPECT_NE(svg.find("<image "), std::string::npos);
  EXPECT_NE(svg.find("image-rendering:pixelated"), std::string::npos);
  EXPECT_NE(svg.find("href=\"data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(svg.find("<title>"), std::string::npos) << "cells drawn one by one";
  // 5000 values make blocks of two.
  EXPECT_NE(svg.find("piksel: 1 × 2 komórek"), std::string::npos);
}

}  // namespace
