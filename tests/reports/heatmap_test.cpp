// The heatmap's axes, colour bar and legend, and the PNG's default scale.
#include "reports/heatmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "heatmap_of.h"
#include "picture/colour.h"
#include "picture/svg.h"
#include "plan/range.h"
#include "reports/axis_origin.h"
#include "reports/map_pictures.h"

namespace {

using xor_run::State;

struct AxisCase {
  const char* values;
  double length;  // pixels
  std::vector<std::string> labels;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.values << " on " << c.length; }

class AxisLabels : public testing::TestWithParam<AxisCase> {};

// Every value while each has room; round numbers within the axis on an even
// range too long for that; every so many values of an uneven list.
TEST_P(AxisLabels, NameRoundNumbersInsideTheAxis) {
  const AxisCase& c = GetParam();
  const xor_grid::Range values = xor_grid::parse_list(c.values, 1 << 20);
  ASSERT_EQ(values.error, "");
  const std::vector<xor_grid::AxisLabel> labels =
      xor_grid::axis_labels(values.values, c.length, 18);
  std::vector<std::string> texts;
  double last = 0;
  for (const xor_grid::AxisLabel& l : labels) {
    texts.push_back(l.text);
    EXPECT_GT(l.at, last) << l.text;
    EXPECT_LE(l.at, static_cast<double>(values.values.size()) - 0.5) << l.text;
    last = l.at;
  }
  EXPECT_EQ(texts, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AxisLabels,
    testing::Values(
        AxisCase{"0.5:5:0.5", 480, {"0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"}},
        AxisCase{"1,2,5,10,20", 240, {"1", "2", "5", "10", "20"}},
        AxisCase{"0.01:10:0.01", 720, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        AxisCase{"0.0025:2.56:0.0025", 720, {"0.5", "1", "1.5", "2", "2.5"}},
        AxisCase{"0.01:4.91:0.01", 720, {"0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5"}},
        AxisCase{"1:400:1", 720, {"50", "100", "150", "200", "250", "300", "350", "400"}},
        AxisCase{"-1:1:0.01",
                 720,
                 {"-1", "-0.8", "-0.6", "-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1"}},
        // Uneven: every other value, as they are.
        AxisCase{"1:19:1,100,1000",
                 240,
                 {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19", "1000"}}));

// Deep in, values a million times farther from zero than their span are
// named in round steps from an origin the title gives; the axes above, and
// an uneven list, keep their own labels.
TEST(OriginAxis, NamesDeepValuesFromAnOrigin) {
  // 17 values 2^-40 apart around 5.5, as a deep view's betas.
  std::vector<xor_grid::GridValue> deep;
  for (int k = -8; k <= 8; ++k) {
    deep.push_back({5.5 + k * 0x1p-40, ""});
  }
  const auto axis = xor_grid::origin_axis(deep, 720, 20, "beta");
  ASSERT_TRUE(axis.has_value());
  EXPECT_EQ(axis->title, "beta = 5.5 + podpis × 10⁻¹¹");
  std::vector<std::string> texts;
  for (const xor_grid::AxisLabel& l : axis->labels) {
    texts.push_back(l.text);
    EXPECT_TRUE(l.tick);
    EXPECT_GE(l.at, 0.5) << l.text;
    EXPECT_LE(l.at, 16.5) << l.text;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"-0.6", "-0.4", "-0.2", "0", "+0.2", "+0.4", "+0.6"}));
  // The origin's label lies on the origin's value: the middle one, 5.5.
  EXPECT_DOUBLE_EQ(axis->labels[3].at, 8.5);
  for (const char* list : {"0.5:5:0.5", "1:19:1,100,1000"}) {
    EXPECT_FALSE(xor_grid::origin_axis(xor_grid::parse_list(list, 1 << 20).values, 720, 20, "beta"))
        << list;
  }
  std::vector<xor_grid::GridValue> uneven = deep;
  uneven[3].value += 0x1p-42;
  EXPECT_FALSE(xor_grid::origin_axis(uneven, 720, 20, "beta"));
}

struct BarCase {
  std::int64_t fewest, most;
  std::vector<std::string> ticks;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.fewest << ".." << c.most; }

class ColourBar : public testing::TestWithParam<BarCase> {};

// One epoch is one tick in the middle; a range its round numbers or ends.
TEST_P(ColourBar, NamesTheEpochsOnce) {
  const BarCase& c = GetParam();
  std::vector<std::string> labels;
  for (const xor_picture::Tick& t : xor_grid::bar_ticks({c.fewest, c.most})) {
    labels.push_back(t.label);
    EXPECT_GE(t.value, 0);
    EXPECT_LE(t.value, 1);
  }
  EXPECT_EQ(labels, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColourBar,
    testing::Values(BarCase{18384, 18384, {"18 384"}}, BarCase{1, 1, {"1"}},
                    BarCase{221, 18384, {"221", "500", "1000", "2000", "5000", "10 000", "18 384"}},
                    // 20 000 would crowd the end below it.
                    BarCase{18384, 80897, {"18 384", "50 000", "80 897"}},
                    BarCase{18384, 18390, {"18 384", "18 390"}}));

// A map small enough to print is read without its tooltips: each trained
// cell says its epoch, light on the dark end of the scale and dark on the
// light one; cells too narrow for any epoch say none.
TEST(Heatmap, WritesEachCellsEpochWhereItFits) {
  const xor_grid::Range rates = xor_grid::parse_list("4.5,5", 10);
  const xor_grid::Range betas = xor_grid::parse_list("0.5,1", 10);
  const std::vector<xor_grid::Cell> cells = {{State::trained, 80897},
                                             {State::trained, 20418},
                                             {State::trained, 72807},
                                             {State::trained, 18384}};
  const std::string svg = heatmap_of(rates.values, betas.values, cells, 200000);
  for (const char* epoch : {"80 897", "20 418", "72 807"}) {
    EXPECT_NE(svg.find(std::string(">") + epoch + "</text>"), std::string::npos) << epoch;
  }
  EXPECT_NE(svg.find("fill=\"#000000\">80 897</text>"), std::string::npos) << "dark on yellow";
  EXPECT_NE(svg.find("fill=\"#ffffff\">18 384</text>"), std::string::npos) << "light on blue";

  const xor_grid::Range many = xor_grid::parse_range("1:360:1", 400);
  const std::vector<xor_grid::Cell> narrow(720, {State::trained, 123456});
  const std::string wide = heatmap_of(rates.values, many.values, narrow, 200000);
  const std::size_t bar = wide.find(">123 456</text>");  // the bar's one tick
  EXPECT_NE(bar, std::string::npos);
  EXPECT_EQ(wide.find(">123 456</text>", bar + 1), std::string::npos);
}

struct LabelCase {
  const char* rates;
  const char* betas;
  std::int64_t most;  // the epochs of the first cell; the others have fewer
  const char* size;   // of every cell's label; "" for none labelled
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.rates << " x " << c.betas << ", at most " << c.most;
}

class CellLabels : public testing::TestWithParam<LabelCase> {};

// Every cell carries its epoch or mark, all in one size that the widest fits,
// or none does: a blank cell among labelled ones would read as missing.
TEST_P(CellLabels, AreOnEveryCellOrOnNone) {
  const LabelCase& c = GetParam();
  const xor_grid::Range rates = xor_grid::parse_range(c.rates, 400);
  const xor_grid::Range betas = xor_grid::parse_range(c.betas, 400);
  const std::size_t n = rates.values.size() * betas.values.size();
  std::vector<xor_grid::Cell> cells(n, {State::trained, 221});
  cells.at(0) = {State::trained, c.most};
  cells.at(1) = {State::limit, 1000000};
  cells.at(2) = {State::nan, 7};
  const std::string svg = heatmap_of(rates.values, betas.values, cells, 1000000);
  const std::size_t from = svg.find("shape-rendering=\"crispEdges\"");
  const std::string area = svg.substr(from, svg.find("</g>", from) - from);
  const std::regex label("<text[^>]* font-size=\"([0-9.]+)\"");
  std::set<std::string> sizes;
  std::size_t labelled = 0;
  for (auto it = std::sregex_iterator(area.begin(), area.end(), label);
       it != std::sregex_iterator(); ++it) {
    sizes.insert((*it)[1]);
    ++labelled;
  }
  if (*c.size == '\0') {
    EXPECT_EQ(labelled, 0u);
  } else {
    EXPECT_EQ(labelled, n);
    EXPECT_EQ(sizes, std::set<std::string>{c.size});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CellLabels,
                         testing::Values(LabelCase{"1:2:1", "1:2:1", 18384, "11"},
                                         LabelCase{"1:15:1", "1:15:1", 999999, "9"},
                                         LabelCase{"1:20:1", "1:20:1", 99999, "8"},
                                         // "100 000" does not fit a cell 36 pixels wide even in 8.
                                         LabelCase{"1:20:1", "1:20:1", 100000, ""},
                                         LabelCase{"1:20:1", "1:20:1", 999999, ""},
                                         // Rows too low for any label.
                                         LabelCase{"1:100:1", "1:3:1", 221, ""},
                                         LabelCase{"1:3:1", "1:360:1", 221, ""}));

// The colours of such a picture: one for every cell and the whole bar.
TEST(ColourBar, OfOneEpochIsOneColour) {
  // Each list with a dot: "1,2" would read as a decimal comma and give no
  // columns at all.
  const xor_grid::Range rates = xor_grid::parse_list("4.5,5", 10);
  const xor_grid::Range betas = xor_grid::parse_list("0.5,1", 10);
  const std::vector<xor_grid::Cell> cells(4, {State::trained, 18384});
  const std::string svg = heatmap_of(rates.values, betas.values, cells, 100000);
  const std::regex stop("stop-color=\"(#[0-9a-f]{6})\"");
  std::set<std::string> colours;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), stop); it != std::sregex_iterator();
       ++it) {
    colours.insert((*it)[1]);
  }
  EXPECT_EQ(colours, std::set<std::string>{"#21918c"});
  EXPECT_NE(svg.find(">18 384</text>"), std::string::npos);
}

struct LegendCase {
  xor_grid::StatesPresent states;
  std::vector<std::string> texts;
};

class Legend : public testing::TestWithParam<LegendCase> {};

// Only the states the grid has, in the order of State.
TEST_P(Legend, ListsTheStatesPresent) {
  std::vector<std::string> texts;
  for (const xor_picture::LegendEntry& e : xor_grid::state_entries(200000, GetParam().states)) {
    texts.push_back(e.text);
  }
  EXPECT_EQ(texts, GetParam().texts);
}

const std::string kLimit = "L: nie nauczona w ciągu 200 000 epok";
const std::string kNan = "NaN: wyjścia przestały być liczbami";
const std::string kStalled = "Z: zastój, wagi przestały się zmieniać";

INSTANTIATE_TEST_SUITE_P(Table, Legend,
                         testing::Values(LegendCase{{true, false, false, false}, {}},
                                         LegendCase{{true, true, false, false}, {kLimit}},
                                         LegendCase{{false, false, true, true}, {kNan, kStalled}},
                                         LegendCase{{true, true, true, true},
                                                    {kLimit, kNan, kStalled}}));

struct ScaleCase {
  std::uint64_t rows, columns;
  int scale;
};

class PngScale : public testing::TestWithParam<ScaleCase> {};

// Small grids enlarged to 512 pixels or more on the longer side; big ones
// a pixel a cell.
TEST_P(PngScale, MakesSmallGridsAPicture) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(xor_grid::png_scale(c.rows, c.columns), c.scale);
}

INSTANTIATE_TEST_SUITE_P(Table, PngScale,
                         testing::Values(ScaleCase{1, 1, 512}, ScaleCase{10, 10, 52},
                                         ScaleCase{24, 32, 16}, ScaleCase{7, 100, 6},
                                         ScaleCase{512, 1, 1}, ScaleCase{1, 513, 1},
                                         ScaleCase{4096, 4096, 1}));

struct Stop {
  double t;
  const char* colour;
};

class Viridis : public testing::TestWithParam<Stop> {};

// The published stops of the scale, so that a slip in the interpolation
// cannot hide behind expectations built from the same function.
TEST_P(Viridis, PassesThroughItsPublishedStops) {
  EXPECT_EQ(xor_picture::hex(xor_picture::sequential(GetParam().t)), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Table, Viridis,
                         testing::Values(Stop{0, "#440154"}, Stop{0.25, "#3b528b"},
                                         Stop{0.5, "#21918c"}, Stop{0.75, "#5ec962"},
                                         Stop{1, "#fde725"}, Stop{-1, "#440154"},
                                         Stop{2, "#fde725"}));

}  // namespace
