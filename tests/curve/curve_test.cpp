// The pieces of xor_curve: keeping a long curve by its columns' extremes,
// the CSV rows, what a record keeps of a run, and the pictures it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "captured.h"
#include "console/output.h"
#include "curve/csv.h"
#include "curve/extremes.h"
#include "curve/picture.h"
#include "curve/record.h"
#include "picture/svg.h"

namespace {

// A smooth fall with one sharp spike up and one down, the points a sampled
// picture would miss.
constexpr std::int64_t kPoints = 100000;
constexpr std::int64_t kSpikeUp = 54321;
constexpr std::int64_t kSpikeDown = 77777;

double curve(std::int64_t x) {
  if (x == kSpikeUp) {
    return 5.0;
  }
  if (x == kSpikeDown) {
    return -5.0;
  }
  return 1.0 / static_cast<double>(x) + 0.001 * std::sin(static_cast<double>(x) / 50);
}

TEST(Extremes, KeepEachColumnsLowestAndHighestPoint) {
  xor_curve::Extremes e(64);
  for (std::int64_t x = 1; x <= kPoints; ++x) {
    e.add(x, curve(x));
  }
  const std::vector<xor_curve::Column>& columns = e.columns();
  ASSERT_LE(columns.size(), 64u);
  ASSERT_GE(columns.size(), 32u) << "columns are only merged when full";
  bool up = false;
  bool down = false;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::int64_t from = static_cast<std::int64_t>(k) * e.span() + 1;
    const std::int64_t to = std::min(kPoints, from + e.span() - 1);
    std::int64_t lowest = from;
    std::int64_t highest = from;
    for (std::int64_t x = from; x <= to; ++x) {
      lowest = curve(x) < curve(lowest) ? x : lowest;
      highest = curve(x) > curve(highest) ? x : highest;
    }
    const xor_curve::Column& c = columns[k];
    ASSERT_TRUE(c.filled);
    EXPECT_EQ(c.first.x, from) << "column " << k;
    EXPECT_EQ(c.last.x, to) << "column " << k;
    EXPECT_EQ(c.low.x, lowest) << "column " << k;
    EXPECT_EQ(c.high.x, highest) << "column " << k;
    EXPECT_EQ(c.low.y, curve(lowest));
    EXPECT_EQ(c.high.y, curve(highest));
    up = up || c.high.x == kSpikeUp;
    down = down || c.low.x == kSpikeDown;
  }
  EXPECT_TRUE(up && down) << "both spikes are kept";
}

struct Spanned {
  xor_curve::Span span;
  std::size_t most;
};

void PrintTo(const Spanned& s, std::ostream* os) {
  *os << (s.span.log_last > 0 ? "log from " : "linear from ") << s.span.first;
}

class Spans : public testing::TestWithParam<Spanned> {};

// Columns from the first x kept, edge to edge and in order, never more than
// asked for; on a logarithmic axis the first epochs a column each.
TEST_P(Spans, CoverTheirEpochsInOrder) {
  const Spanned& c = GetParam();
  xor_curve::Extremes e(c.most, c.span);
  for (std::int64_t x = 1; x <= kPoints; ++x) {
    e.add(x, curve(x));
  }
  const std::vector<xor_curve::Column>& columns = e.columns();
  ASSERT_LE(columns.size(), c.most);
  std::int64_t next = c.span.first;
  for (const xor_curve::Column& column : columns) {
    if (column.filled) {
      EXPECT_EQ(column.first.x, next);
      next = column.last.x + 1;
    }
  }
  EXPECT_EQ(next, kPoints + 1);
  for (const xor_curve::Column& column : columns) {
    if (c.span.log_last > 0 && c.span.first == 1 && column.filled && column.first.x <= 50) {
      EXPECT_EQ(column.last.x, column.first.x);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Spans,
                         testing::Values(Spanned{{1, 0}, 64}, Spanned{{5000, 0}, 64},
                                         Spanned{{1, kPoints}, 1120},
                                         Spanned{{100, kPoints}, 1120}));

TEST(Extremes, PassOverPointsThatAreNotNumbers) {
  xor_curve::Extremes e(4);
  e.add(1, 0.5);
  e.add(2, std::nan(""));
  e.add(3, HUGE_VAL);
  ASSERT_EQ(e.columns().size(), 3u);
  EXPECT_TRUE(e.columns()[0].filled);
  EXPECT_FALSE(e.columns()[1].filled);
  EXPECT_FALSE(e.columns()[2].filled);
}

TEST(Extremes, TraceGivesEveryPixelColumnsExtremesInOrder) {
  xor_curve::Extremes e(2000);
  for (std::int64_t x = 1; x <= kPoints; ++x) {
    e.add(x, curve(x));
  }
  // Pixels of a whole number of the kept columns each.
  const std::int64_t wide = 16 * e.span();
  const auto place = [&](double x) { return (x - 1) / static_cast<double>(wide); };
  const std::vector<xor_curve::Sample> points = xor_curve::trace(e, place);
  const std::int64_t pixels = (kPoints + wide - 1) / wide;
  ASSERT_GE(pixels, 50);
  ASSERT_LE(points.size(), static_cast<std::size_t>(4 * pixels));
  for (std::size_t k = 1; k < points.size(); ++k) {
    ASSERT_LT(points[k - 1].x, points[k].x) << "in the order they came";
  }
  for (std::int64_t pixel = 0; pixel < pixels; ++pixel) {
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (std::int64_t x = pixel * wide + 1; x <= std::min(kPoints, (pixel + 1) * wide); ++x) {
      low = std::min(low, curve(x));
      high = std::max(high, curve(x));
    }
    double drawn_low = HUGE_VAL;
    double drawn_high = -HUGE_VAL;
    for (const xor_curve::Sample& s : points) {
      if ((s.x - 1) / wide == pixel) {
        drawn_low = std::min(drawn_low, s.y);
        drawn_high = std::max(drawn_high, s.y);
      }
    }
    EXPECT_EQ(drawn_low, low) << "pixel " << pixel;
    EXPECT_EQ(drawn_high, high) << "pixel " << pixel;
  }
}

struct Row {
  std::int64_t epoch;
  xor_net::PerPattern y;
  double worst;
  const char* text;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.text; }

class CsvRows : public testing::TestWithParam<Row> {};

TEST_P(CsvRows, PrintTheTrainersDigitsAndTheErrorInFull) {
  const Row& r = GetParam();
  const std::string text = captured(
      [&](xor_console::Output& out) { xor_curve::csv_row(out, "0.5,5,", r.epoch, r.y, r.worst); });
  EXPECT_EQ(text, r.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvRows,
    testing::Values(Row{1,
                        {0.4957643, 0.998073, 0.998073, 0.0000456},
                        0.1,
                        "0.5,5,1,0.495764,0.998073,"
                        "0.998073,0.000046,0.1\n"},
                    Row{221,
                        {0.0099915, 0.9954594, 0.9954594, 0.0036591},
                        9.98317e-05,
                        "0.5,5,221,0.009992,0.995459,0.995459,0.003659,9.98317e-05\n"},
                    Row{7,
                        {0.1, 0.2, 0.3, 0.4},
                        0.1 + 0.2,
                        "0.5,5,7,0.100000,0.200000,0.300000,0.400000,"
                        "0.30000000000000004\n"},
                    // Not a number, of either sign: an empty cell, which spreadsheets read.
                    Row{3,
                        {std::nan(""), 0, 1, 0.5},
                        std::nan(""),
                        "0.5,5,3,,0.000000,1.000000,"
                        "0.500000,\n"},
                    Row{3,
                        {-std::nan(""), 0, 1, -std::nan("")},
                        -std::nan(""),
                        "0.5,5,3,,0.000000,1.000000,,\n"}));

TEST(CsvRows, KeepEveryNthEpochAndAlwaysTheLast) {
  const std::string text = captured([&](xor_console::Output& out) {
    xor_curve::CsvRows rows(out, "0.5,5,", 100);
    const xor_run::Outcome end = xor_run::train(
        0.5, 5, 1000000, xor_net::Exp::platform,
        [&](const xor_net::Network& n) { rows(n, xor_curve::largest_squared_error(n)); });
    rows.finish(end.epochs);
  });
  std::vector<std::string> epochs;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    epochs.push_back(text.substr(at + 6, text.find(',', at + 6) - at - 6));
  }
  EXPECT_EQ(epochs, (std::vector<std::string>{"100", "200", "221"}));
}

TEST(Record, LargestSquaredErrorIsWhatTheStopTestSees) {
  xor_curve::Record r({0.5, "0.5"}, {5, "5"}, 100, true);
  // Counted, and checked once: a slip in the stop test must not print a
  // message for each of thousands of epochs.
  std::int64_t epochs = 0;
  std::int64_t disagree = 0;
  std::int64_t first_disagreeing = 0;
  double last_worst = 1;
  xor_curve::record(r, 1000, [&](const xor_net::Network& n, double w) {
    ++epochs;
    last_worst = w;
    if ((w <= xor_net::kThreshold) != xor_net::trained(n) && disagree++ == 0) {
      first_disagreeing = n.epoka;
    }
  });
  EXPECT_EQ(disagree, 0) << "epochs where they disagree, the first " << first_disagreeing;
  EXPECT_EQ(r.outcome.epochs, 221);
  EXPECT_EQ(epochs, 221);
  EXPECT_LE(last_worst, xor_net::kThreshold);
}

TEST(Record, LearnedNetworkGivesTheLastEpochsOutputsAtThePatterns) {
  for (const double rate : {0.5, 5.0}) {
    xor_curve::Record r({rate, ""}, {1, "1"}, 100, false);
    xor_net::Network last;
    xor_curve::record(r, 1000000, [&](const xor_net::Network& n, double) { last = n; });
    ASSERT_EQ(r.learned.epoka, r.outcome.epochs);
    for (int i = 0; i < xor_net::kPatterns; ++i) {
      EXPECT_EQ(xor_net::output_at(r.learned, last.X[i][0], last.X[i][1]), last.Y[i])
          << "rate " << rate << ", pattern " << i;
    }
  }
}

// Whether any attribute value of the document holds "nan".
bool attribute_says_nan(const std::string& svg) {
  for (std::size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at)) {
    const std::size_t end = svg.find('"', at + 2);
    if (svg.substr(at + 2, end - at - 2).find("nan") != std::string::npos) {
      return true;
    }
    at = end;
  }
  return false;
}

struct Ending {
  double rate;
  double beta;
  std::int64_t limit;
  const char* says;
  const char* pictured;  // the same in the pictures' words
  const char* output;    // the surface's first output, "nan" unsigned
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.rate << "/" << e.beta; }

class Descriptions : public testing::TestWithParam<Ending> {};

TEST_P(Descriptions, NameHowTheRunEnded) {
  const Ending& e = GetParam();
  xor_curve::Record r({e.rate, "r"}, {e.beta, "b"}, 100, true);
  xor_curve::record(r, e.limit, [](const xor_net::Network&, double) {});
  EXPECT_EQ(xor_curve::describe(r, e.limit), e.says);
  EXPECT_EQ(xor_curve::describe(r, e.limit, xor_curve::Words::picture), e.pictured);
  // Both pictures draw whatever the ending.
  const std::string learning = xor_curve::learning_curve({r}, e.limit);
  const std::string surface = xor_curve::surface(r, e.limit);
  EXPECT_NE(learning.find(e.pictured), std::string::npos);
  EXPECT_NE(surface.find(e.pictured), std::string::npos);
  EXPECT_NE(surface.find(std::string("Y0 = ") + e.output + "<"), std::string::npos);
  EXPECT_EQ(surface.find("-nan"), std::string::npos);
  // No coordinate is not a number (text may say "nan", as the trainer does).
  EXPECT_FALSE(attribute_says_nan(learning));
  EXPECT_FALSE(attribute_says_nan(surface));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Descriptions,
    testing::Values(Ending{0.5, 5, 1000000, "wsp_ucz r, beta b: nauczona w epoce 221",
                           "wsp_ucz r, beta b: nauczona w epoce 221", "0.010"},
                    Ending{5, 2, 30000, "wsp_ucz r, beta b: nie nauczona w ciagu 30000 epok",
                           "wsp_ucz r, beta b: nie nauczona w ciągu 30 000 epok", "0.500"},
                    Ending{1e300, 1, 1000000,
                           "wsp_ucz r, beta b: wyjscia przestaly byc liczbami w epoce 3",
                           "wsp_ucz r, beta b: wyjścia przestały być liczbami w epoce 3", "nan"},
                    Ending{0, 1, 1000000, "wsp_ucz r, beta b: zastoj w epoce 1, wagi stoja",
                           "wsp_ucz r, beta b: zastój w epoce 1, wagi stoją", "0.343"}));

TEST(Pictures, MillionEpochCurveStaysSmall) {
  xor_curve::Record r({5, "5"}, {2, "2"}, xor_curve::columns_to_keep(), true);
  xor_curve::record(r, 1000000, [](const xor_net::Network&, double) {});
  EXPECT_LE(r.error.columns().size(), xor_curve::columns_to_keep());
  const std::string svg = xor_curve::learning_curve({r}, 1000000);
  EXPECT_LT(svg.size(), 400000u);
  EXPECT_NE(svg.find("nie nauczona w ciągu 1 000 000 epok"), std::string::npos);
}

// Outputs that lie on one another are drawn dashed over the other and
// named by the closest likeness: Y2 always equals Y1, and for 5/1 Y3 lies
// on Y0 once trained. A run of one epoch shows its outputs as dots.
struct Likeness {
  double rate;
  std::vector<std::string> legend;
  std::size_t dots;  // outputs drawn as dots, there being no line
};

void PrintTo(const Likeness& l, std::ostream* os) { *os << l.rate; }

class Likenesses : public testing::TestWithParam<Likeness> {};

TEST_P(Likenesses, AreSaidInTheLegend) {
  const Likeness& l = GetParam();
  xor_curve::Record r({l.rate, "r"}, {1, "1"}, xor_curve::columns_to_keep(), true);
  xor_curve::record(r, 1000000, [](const xor_net::Network&, double) {});
  const std::string svg = xor_curve::learning_curve({r}, 1000000, {1, 1000000, true});
  for (const std::string& text : l.legend) {
    EXPECT_NE(svg.find(">" + text + "<"), std::string::npos) << text;
  }
  const std::regex dot("<circle [^>]* fill=\"#[0-9a-f]+\"/>");
  const auto dots =
      std::distance(std::sregex_iterator(svg.begin(), svg.end(), dot), std::sregex_iterator());
  EXPECT_EQ(static_cast<std::size_t>(dots), l.dots);
  EXPECT_NE(svg.find(">epoka (skala log.)<"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Likenesses,
    testing::Values(Likeness{5,
                             {"Y0: wejście 0 0, cel 0", "Y2: wejście 1 0, cel 1 (równe Y1)",
                              "Y3: wejście 1 1, cel 0 (przeważnie pokrywa się z Y0)"},
                             0},
                    // Two epochs, the second where Y0 and Y1 meet: Y2 equals Y1 still.
                    Likeness{
                        1e300, {"Y1: wejście 0 1, cel 1", "Y2: wejście 1 0, cel 1 (równe Y1)"}, 0},
                    Likeness{0, {"Y2: wejście 1 0, cel 1 (równe Y1)"}, 4}));

// The rightmost end of any text of the document, by the writer's own estimate
// of its length (the pictures' texts that reach furthest start at their x),
// and the page's width.
struct Reach {
  double text_end = 0;
  double page = 0;
};

Reach reach_of(const std::string& svg) {
  Reach r;
  std::smatch m;
  if (std::regex_search(svg, m, std::regex("<svg [^>]*width=\"([0-9.]+)\""))) {
    r.page = std::stod(m[1]);
  }
  const std::regex element("<text x=\"([0-9.]+)\"([^>]*)>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[2];
    if (attributes.find("text-anchor") == std::string::npos &&
        attributes.find("rotate") == std::string::npos) {
      const double size = attributes.find("font-size=\"15\"") != std::string::npos ? 15 : 11;
      r.text_end =
          std::max(r.text_end, std::stod((*it)[1]) + xor_picture::text_width((*it)[3].str(), size));
    }
  }
  return r;
}

struct Labels {
  std::vector<const char*> rates;
  std::vector<const char*> betas;
};

void PrintTo(const Labels& l, std::ostream* os) {
  *os << l.rates.front() << "/" << l.betas.front();
}

class LongLabels : public testing::TestWithParam<Labels> {};

// Runs' descriptions as long as the values typed make them stay on the page.
TEST_P(LongLabels, StayInsideBothPictures) {
  const Labels& l = GetParam();
  std::vector<xor_curve::Record> runs;
  for (const char* rate : l.rates) {
    for (const char* beta : l.betas) {
      runs.emplace_back(xor_text::Value{std::stod(rate), rate},
                        xor_text::Value{std::stod(beta), beta}, 100, true);
      xor_curve::record(runs.back(), 1000000, [](const xor_net::Network&, double) {});
    }
  }
  const Reach learning = reach_of(xor_curve::learning_curve(runs, 1000000));
  EXPECT_GT(learning.text_end, 0);
  EXPECT_LE(learning.text_end, learning.page);
  const Reach surface = reach_of(xor_curve::surface(runs.back(), 1000000));
  EXPECT_LE(surface.text_end, surface.page);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongLabels,
    testing::Values(Labels{{"0.002"}, {"0.5"}}, Labels{{"1e300"}, {"1"}},
                    Labels{{"0.30000000000000004", "1e-300"}, {"1.2345678901234567", "1e300"}},
                    Labels{{"0.000000000000000000000000000000000000000000000001"},
                           {"0.12345678901234567890123456789"}}));

}  // namespace
