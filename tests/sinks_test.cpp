// The sinks a sweep's cells go to, fed by hand as a sweep would feed them.
#include "reports/sinks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "captured.h"
#include "console/output.h"
#include "plan/range.h"

namespace {

using xor_run::State;

// rates 0 and 0.5 down, betas 1 and 5 across.
struct Fixture {
  xor_grid::Range rates = xor_grid::parse_range("0:0.5:0.5", 10);
  xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
  // A cell's number is its rate's index times the count of betas plus its beta's index: cell 2 is
  // 1 * 2 + 0, rate 0.5 at beta 1, which hit the limit.
  std::vector<xor_grid::IndexedCell> cells = {{0, {State::stalled, 1}},
                                              {1, {State::stalled, 1}},
                                              {2, {State::limit, 2000}},
                                              {3, {State::trained, 221}}};

  void feed(xor_grid::Sink& sink) const {
    for (const xor_grid::IndexedCell& c : cells) {
      sink.add(c);
    }
  }
};

struct RowsCase {
  xor_grid::RowFormat format;
  const char* text;
};

// Shares its name with the sink under test, so the sink is written xor_grid::Rows throughout.
class Rows : public testing::TestWithParam<RowsCase> {};

TEST_P(Rows, ShowEveryCellInItsPlace) {
  const RowsCase& c = GetParam();
  const Fixture f;
  const std::string text = captured([&](xor_console::Output& out) {
    // The sink lives inside the lambda, so it is gone before the captured text is compared.
    xor_grid::Rows rows(f.rates.values, f.betas.values, c.format, out);
    f.feed(rows);
    EXPECT_TRUE(rows.tick(4));
  });
  EXPECT_EQ(text, c.text);
}

// The sheet format writes 0.5 as 0,5, so its fields are parted by semicolons; a comma there would
// split the number in two.
INSTANTIATE_TEST_SUITE_P(
    Formats, Rows,
    testing::Values(RowsCase{xor_grid::RowFormat::csv,
                             "wsp_ucz,beta,epoki,stan\n0,1,1,zastoj\n0,5,1,zastoj\n"
                             "0.5,1,2000,limit\n0.5,5,221,nauczona\n"},
                    RowsCase{xor_grid::RowFormat::sheet,
                             "wsp_ucz;beta;epoki;stan\n0;1;1;zastoj\n0;5;1;zastoj\n"
                             "0,5;1;2000;limit\n0,5;5;221;nauczona\n"}));

TEST(Overview, IsTheTableOfASmallGrid) {
  const Fixture f;
  xor_grid::Overview overview(f.rates.values, f.betas.values, 2000);
  f.feed(overview);
  const std::string text = overview.text();
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(text.rfind("Epoka, w ktorej siec zostala nauczona\n", 0), 0u) << text;
  // The row for rate 0.5: L for the cell that reached the limit, then the epoch at which the other
  // was trained.
  EXPECT_NE(text.find("\n0.5             L  221\n"), std::string::npos) << text;
}

TEST(Overview, IsTheSummaryOfAGridTooWideForATable) {
  const xor_grid::Range rates = xor_grid::parse_range("5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:101:1", 200);
  xor_grid::Overview overview(rates.values, betas.values, 10);
  // With a single rate the cell's number is simply the beta's index, 0 to 100.
  for (std::uint64_t k = 0; k < betas.values.size(); ++k) {
    overview.add({k, {State::limit, 10}});
  }
  const std::string text = overview.text();
  EXPECT_EQ(text.rfind("Siatka 1 x 101 = 101", 0), 0u) << text;
}

// The fixture's grid under two arithmetics, "a" and "b": a pair's cells one
// after the other; they disagree on 0/5 and 0.5/1.
struct TwoArithmetics {
  Fixture f;
  std::vector<std::string> names = {"a", "b"};
  // With two arithmetics the number is pair * 2 + arithmetic: cell 3 is pair 1 (0/5) under "b",
  // trained at 7, while cell 2, the same pair under "a", stalled.
  std::vector<xor_grid::IndexedCell> cells = {
      {0, {State::stalled, 1}},   {1, {State::stalled, 1}},  {2, {State::stalled, 1}},
      {3, {State::trained, 7}},   {4, {State::limit, 2000}}, {5, {State::trained, 1999}},
      {6, {State::trained, 221}}, {7, {State::trained, 221}}};

  void feed(xor_grid::Sink& sink) const {
    for (const xor_grid::IndexedCell& c : cells) {
      sink.add(c);
    }
  }
};

TEST(Arithmetics, RowsHaveAColumnEachAndSayWhetherTheyAgree) {
  const TwoArithmetics t;
  const std::string text = captured([&](xor_console::Output& out) {
    xor_grid::Rows rows({t.f.rates.values, t.f.betas.values}, xor_grid::RowFormat::csv, out, 2000,
                        t.names);
    t.feed(rows);
  });
  // Four rows come from eight cells. The pair 0.5/1 is "nie" although its epochs are only one
  // apart, 2000 at the limit against 1999 trained.
  EXPECT_EQ(text,
            "wsp_ucz,beta,epoki_a,stan_a,epoki_b,stan_b,zgodne\n"
            "0,1,1,zastoj,1,zastoj,tak\n0,5,1,zastoj,7,nauczona,nie\n"
            "0.5,1,2000,limit,1999,nauczona,nie\n0.5,5,221,nauczona,221,nauczona,tak\n");
}

// Two pairs under two arithmetics with their results: the first trained
// alike; the second at the same epoch with a last output of 0.010 under one
// and 0.011 under the other; and a pair of 5 and 2 that did not train, of
// which the trainer shows no results.
struct WithResults {
  std::vector<xor_grid::GridValue> rates = {{0.5, "0.5"}, {5, "5"}, {5, "5"}};
  std::vector<xor_grid::GridValue> betas = {{5, "5"}, {1, "1"}, {2, "2"}};
  std::vector<std::string> names = {"a", "b"};
  std::vector<xor_grid::IndexedCell> cells = {{0, {State::trained, 221, {10, 995, 995, 4}}},
                                              {1, {State::trained, 221, {10, 995, 995, 4}}},
                                              {2, {State::trained, 18384, {10, 993, 993, 500}}},
                                              {3, {State::trained, 18384, {11, 993, 993, 500}}}};
};

struct ResultsCase {
  const char* name;
  xor_grid::RowFormat format;
  bool both;  // under both arithmetics, or the first alone
  const char* text;
  int width = 0;  // the terminal's; 0 for none
};

void PrintTo(const ResultsCase& c, std::ostream* os) { *os << c.name; }

class Results : public testing::TestWithParam<ResultsCase> {};

TEST_P(Results, GiveTheTrainersOutputsBesideEachEpoch) {
  const ResultsCase& c = GetParam();
  WithResults w;
  const std::vector<std::string> names = c.both ? w.names : std::vector<std::string>{};
  const std::string text = captured([&](xor_console::Output& out) {
    xor_grid::Rows rows({w.rates, w.betas, true}, c.format, out, 20000, names, true, c.width);
    for (xor_grid::IndexedCell cell : w.cells) {
      if (c.both || cell.index % 2 == 0) {
        cell.index /= c.both ? 1 : 2;
        rows.add(cell);
      }
    }
    rows.add({c.both ? 4U : 2U, {State::limit, 20000}});
    if (c.both) {
      rows.add({5, {State::limit, 20000}});
    }
    if (c.width > 0) {
      rows.end();  // the blocks after the first, then the legend
    }
  });
  if (c.width > 0) {
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
  } else {
    EXPECT_EQ(text, c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Results,
    testing::Values(
        ResultsCase{"csv", xor_grid::RowFormat::csv, false,
                    "wsp_ucz,beta,epoki,stan,Y0,Y1,Y2,Y3\n"
                    "0.5,5,221,nauczona,0.010,0.995,0.995,0.004\n"
                    "5,1,18384,nauczona,0.010,0.993,0.993,0.500\n"
                    "5,2,20000,limit,,,,\n"},
        ResultsCase{"sheet", xor_grid::RowFormat::sheet, false,
                    "wsp_ucz;beta;epoki;stan;Y0;Y1;Y2;Y3\n"
                    "0,5;5;221;nauczona;0,010;0,995;0,995;0,004\n"
                    "5;1;18384;nauczona;0,010;0,993;0,993;0,500\n"
                    "5;2;20000;limit;;;;\n"},
        ResultsCase{"csv_under_each", xor_grid::RowFormat::csv, true,
                    "wsp_ucz,beta,epoki_a,stan_a,Y0_a,Y1_a,Y2_a,Y3_a,epoki_b,stan_b,Y0_b,Y1_b,"
                    "Y2_b,Y3_b,zgodne\n"
                    "0.5,5,221,nauczona,0.010,0.995,0.995,0.004,221,nauczona,0.010,0.995,0.995,"
                    "0.004,tak\n"
                    "5,1,18384,nauczona,0.010,0.993,0.993,0.500,18384,nauczona,0.011,0.993,0.993,"
                    "0.500,nie\n"
                    "5,2,20000,limit,,,,,20000,limit,,,,,tak\n"},
        ResultsCase{"table_under_each", xor_grid::RowFormat::table, true,
                    "Epoka, w ktorej siec zostala nauczona\n\n"
                    "wsp_ucz  beta      a     Y0     Y1     Y2     Y3      b     Y0     Y1     Y2"
                    "     Y3\n"
                    "0.5      5       221  0.010  0.995  0.995  0.004    221  0.010  0.995  0.995"
                    "  0.004\n"
                    "5        1     18384  0.010  0.993  0.993  0.500  18384  0.011  0.993  0.993"
                    "  0.500  *\n"
                    "5        2         L      -      -      -      -      L      -      -      -"
                    "      -\n"},
        // Too wide for a terminal of 86 columns: a block an arithmetic, each
        // with the pairs again.
        ResultsCase{"table_in_blocks", xor_grid::RowFormat::table, true,
                    "Epoka, w ktorej siec zostala nauczona\n\n"
                    "wsp_ucz  beta      a     Y0     Y1     Y2     Y3\n"
                    "0.5      5       221  0.010  0.995  0.995  0.004\n"
                    "5        1     18384  0.010  0.993  0.993  0.500  *\n"
                    "5        2         L      -      -      -      -\n"
                    "\n"
                    "wsp_ucz  beta      b     Y0     Y1     Y2     Y3\n"
                    "0.5      5       221  0.010  0.995  0.995  0.004\n"
                    "5        1     18384  0.011  0.993  0.993  0.500  *\n"
                    "5        2         L      -      -      -      -\n"
                    "\nLegenda:",
                    86},
        // The whole line and its mark leave the last column free.
        ResultsCase{"table_just_fitting", xor_grid::RowFormat::table, true,
                    "Epoka, w ktorej siec zostala nauczona\n\n"
                    "wsp_ucz  beta      a     Y0     Y1     Y2     Y3      b     Y0     Y1     Y2"
                    "     Y3\n",
                    87}),
    [](const testing::TestParamInfo<ResultsCase>& info) { return info.param.name; });

TEST(Arithmetics, TableMarksAndListsThePairsThatDiffer) {
  const TwoArithmetics t;
  xor_grid::Overview overview(t.f.rates.values, t.f.betas.values, 2000, 0, t.names);
  t.feed(overview);
  const std::string text = overview.text();
  // Pairs that agree keep their usual mark, Z or 221; a star replaces the mark only where the two
  // differ.
  EXPECT_NE(text.find("\n0               Z    *\n0.5             *  221\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("         *       arytmetyki daja rozne wyniki\n\n"
                      "Rozne wyniki arytmetyk (2):\n"
                      "  wsp_ucz 0, beta 5: a Z, b 7\n"
                      "  wsp_ucz 0.5, beta 1: a L, b 1999\n"),
            std::string::npos)
      << text;
}

TEST(Arithmetics, HeatmapOutlinesThePairsThatDiffer) {
  const TwoArithmetics t;
  // Counts the shapes that have a stroke of this colour and no fill; the search text fixes the
  // order of the two attributes as well.
  const auto outlines = [](const std::string& svg, const std::string& colour) {
    const std::string outline = "fill=\"none\" stroke=\"" + colour + "\"";
    std::size_t n = 0;
    for (std::size_t at = svg.find(outline); at != std::string::npos;
         at = svg.find(outline, at + 1)) {
      ++n;
    }
    return n;
  };
  // What "a" alone found, the even-numbered cells of the pairs above; `differs` and `notes` run
  // parallel to it, one entry a pair.
  const std::vector<xor_grid::Cell> first = {
      {State::stalled, 1}, {State::stalled, 1}, {State::limit, 2000}, {State::trained, 221}};
  const std::vector<bool> differs = {false, true, true, false};
  const std::vector<std::string> notes = {"", "a zastój; b 7", "a L; b 1999", ""};
  const std::string plain =
      xor_grid::svg(xor_grid::Grid{t.f.rates.values, t.f.betas.values, first, 2000});
  // The grid is given the addresses of `differs` and `notes`, so both must outlive this call.
  const std::string marked = xor_grid::svg(
      xor_grid::Grid{t.f.rates.values, t.f.betas.values, first, 2000, &differs, &notes, "a"});
  // Two cells and the legend's swatch, each outlined in black and within in
  // white, to show on dark colours too; the same grid without them has none.
  EXPECT_EQ(outlines(marked, "#000000"), outlines(plain, "#000000") + 3) << marked;
  EXPECT_EQ(outlines(marked, "#ffffff"), 3) << marked;
  EXPECT_EQ(outlines(plain, "#ffffff"), 0) << plain;
  EXPECT_NE(marked.find("kolory i znaki: epoki według pierwszej arytmetyki (a)"),
            std::string::npos);
  EXPECT_NE(marked.find("wsp_ucz 0.5, beta 1: a L; b 1999"), std::string::npos);
  EXPECT_NE(marked.find("arytmetyki dają różne wyniki"), std::string::npos);
  EXPECT_EQ(plain.find("arytmetyki"), std::string::npos);
}

// Counts what it is given; its tick says no once `refuse_at` cells were added.
class Counting : public xor_grid::Sink {
 public:
  explicit Counting(std::uint64_t refuse_at) : refuse_at_(refuse_at) {}
  void add(const xor_grid::IndexedCell& /*cell*/) override { ++added; }
  // Kept apart from `added`, so a batch sent to add() by mistake would show in the counts.
  void finished(const std::vector<xor_grid::IndexedCell>& cells) override {
    finished_cells += cells.size();
  }
  // Goes by the count passed in, not by `added`: with refuse_at 2, a count of 1 is accepted and 2
  // refused, however many cells came.
  bool tick(std::uint64_t count) override { return count < refuse_at_; }

  std::uint64_t added = 0;
  std::uint64_t finished_cells = 0;

 private:
  std::uint64_t refuse_at_;
};

// Every sink gets every call; the sweep goes on only while all of them and
// the stop request agree.
TEST(Sinks, AllGetEveryCellAndAnyOneStopsTheSweep) {
  Counting eager(100);
  Counting tired(2);
  bool stop = false;
  // The stop request reads `stop` by reference, so setting it below is seen by calls already
  // built.
  const xor_grid::SweepCalls calls = xor_grid::calls_to({&eager, &tired}, [&stop] { return stop; });
  calls.in_order({0, {State::trained, 5}});
  // The batch of two reaches finished() only: `added` stays at 1 from the call before.
  calls.finished({{0, {State::trained, 5}}, {1, {State::limit, 9}}});
  EXPECT_EQ(eager.added, 1u);
  EXPECT_EQ(tired.added, 1u);
  EXPECT_EQ(eager.finished_cells, 2u);
  EXPECT_EQ(tired.finished_cells, 2u);
  EXPECT_TRUE(calls.keep_going(1));
  // Only `tired` refuses here, since 2 < 2 is false while 2 < 100 holds; one refusal is enough.
  EXPECT_FALSE(calls.keep_going(2));
  stop = true;
  // The same count of 1 was accepted above, so only the stop request can have changed the answer.
  EXPECT_FALSE(calls.keep_going(1));
}

}  // namespace
