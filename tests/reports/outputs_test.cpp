// The outputs a sweep's pairs go to, fed by hand as a sweep would feed them,
// and the list that opens, feeds and finishes them in its order.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "captured.h"
#include "console/output.h"
#include "plan/plan.h"
#include "plan/range.h"
#include "reports/heatmap.h"
#include "reports/output.h"
#include "reports/overview.h"
#include "reports/rows.h"

namespace {

using xor_run::State;

// Hands `output` the plan's pairs, each its answers one after another in
// `answers`, one an arithmetic.
void feed(xor_grid::Output& output, const xor_grid::Plan& plan,
          const std::vector<xor_grid::Cell>& answers) {
  const std::size_t each = plan.arithmetic_count();
  for (std::uint64_t p = 0; p < plan.pair_count(); ++p) {
    output.add({p, &plan.rate(p), &plan.beta(p), &answers[p * each], each});
  }
}

// Arithmetics named as columns, for the tables.
std::vector<xor_run::LabArithmetic> named(const std::vector<const char*>& columns) {
  std::vector<xor_run::LabArithmetic> arithmetics;
  for (const char* c : columns) {
    arithmetics.push_back({xor_net::Exp::platform, c, c});
  }
  return arithmetics;
}

// rates 0 and 0.5 down, betas 1 and 5 across.
struct Fixture {
  xor_grid::Range rates = xor_grid::parse_range("0:0.5:0.5", 10);
  xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
  xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 2000);
  std::vector<xor_grid::Cell> cells = {
      {State::stalled, 1}, {State::stalled, 1}, {State::limit, 2000}, {State::trained, 221}};
};

struct RowsCase {
  xor_grid::RowFormat format;
  const char* text;
};

class Rows : public testing::TestWithParam<RowsCase> {};

TEST_P(Rows, ShowEveryCellInItsPlace) {
  const RowsCase& c = GetParam();
  const Fixture f;
  const std::string text = captured([&](xor_console::Output& out) {
    xor_grid::Rows rows(f.plan, c.format, out);
    EXPECT_EQ(rows.open(), std::nullopt);
    feed(rows, f.plan, f.cells);
    EXPECT_TRUE(rows.tick(4));
    EXPECT_EQ(rows.written(), 4u);
  });
  EXPECT_EQ(text, c.text);
}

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
  std::string text;
  const std::string written = captured([&](xor_console::Output& out) {
    xor_grid::Overview overview(f.plan, out);
    feed(overview, f.plan, f.cells);
    text = overview.text();
    EXPECT_EQ(overview.finish(true).status, 0);
  });
  EXPECT_EQ(written, text);
  EXPECT_EQ(text.rfind("Epoka, w ktorej siec zostala nauczona\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n0.5             L  221\n"), std::string::npos) << text;
}

TEST(Overview, IsTheSummaryOfAGridTooWideForATable) {
  const xor_grid::Range rates = xor_grid::parse_range("5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:101:1", 200);
  const xor_grid::Plan plan = xor_grid::Plan::grid(rates.values, betas.values, 10);
  std::string text;
  (void)captured([&](xor_console::Output& out) {
    xor_grid::Overview overview(plan, out);
    feed(overview, plan, std::vector<xor_grid::Cell>(betas.values.size(), {State::limit, 10}));
    text = overview.text();
  });
  EXPECT_EQ(text.rfind("Siatka 1 x 101 = 101", 0), 0u) << text;
}

// The fixture's grid under two arithmetics, "a" and "b": a pair's cells one
// after the other; they disagree on 0/5 and 0.5/1.
struct TwoArithmetics {
  Fixture f;
  xor_grid::Plan plan =
      xor_grid::Plan::grid(f.rates.values, f.betas.values, 2000, named({"a", "b"}));
  std::vector<xor_grid::Cell> cells = {
      {State::stalled, 1},  {State::stalled, 1},    {State::stalled, 1},   {State::trained, 7},
      {State::limit, 2000}, {State::trained, 1999}, {State::trained, 221}, {State::trained, 221}};
};

TEST(Arithmetics, RowsHaveAColumnEachAndSayWhetherTheyAgree) {
  const TwoArithmetics t;
  const std::string text = captured([&](xor_console::Output& out) {
    xor_grid::Rows rows(t.plan, xor_grid::RowFormat::csv, out);
    EXPECT_EQ(rows.open(), std::nullopt);
    feed(rows, t.plan, t.cells);
  });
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
  // Under "a" and "b", a pair's answers one after the other.
  std::vector<xor_grid::Cell> cells = {{State::trained, 221, {10, 995, 995, 4}},
                                       {State::trained, 221, {10, 995, 995, 4}},
                                       {State::trained, 18384, {10, 993, 993, 500}},
                                       {State::trained, 18384, {11, 993, 993, 500}},
                                       {State::limit, 20000},
                                       {State::limit, 20000}};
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
  const xor_grid::Plan plan = xor_grid::Plan::list(
      w.rates, w.betas, 20000, c.both ? named({"a", "b"}) : std::vector<xor_run::LabArithmetic>{});
  // Under this machine's own alone, the first of each pair's answers.
  std::vector<xor_grid::Cell> answers;
  for (std::size_t k = 0; k < w.cells.size(); k += c.both ? 1 : 2) {
    answers.push_back(w.cells[k]);
  }
  const std::string text = captured([&](xor_console::Output& out) {
    xor_grid::Rows rows(plan, c.format, out, true, c.width);
    EXPECT_EQ(rows.open(), std::nullopt);
    feed(rows, plan, answers);
    if (c.width > 0) {
      (void)rows.finish(true);  // the blocks after the first, then the legend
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
  std::string text;
  (void)captured([&](xor_console::Output& out) {
    xor_grid::Overview overview(t.plan, out);
    feed(overview, t.plan, t.cells);
    text = overview.text();
  });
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
  const auto outlines = [](const std::string& svg, const std::string& colour) {
    const std::string outline = "fill=\"none\" stroke=\"" + colour + "\"";
    std::size_t n = 0;
    for (std::size_t at = svg.find(outline); at != std::string::npos;
         at = svg.find(outline, at + 1)) {
      ++n;
    }
    return n;
  };
  const std::vector<xor_grid::Cell> first = {
      {State::stalled, 1}, {State::stalled, 1}, {State::limit, 2000}, {State::trained, 221}};
  const std::vector<std::string> notes = {"", "a zastój; b 7", "a L; b 1999", ""};
  const std::string plain = xor_grid::svg(xor_grid::Grid(t.f.plan, first));
  const std::string marked = xor_grid::svg(xor_grid::Grid(t.plan, first, &notes));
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

// Counts what it is given; its tick says no once `refuse_at` pairs were
// added; it refuses to open, or asks for a status at its end, when told to.
class Counting : public xor_grid::Output {
 public:
  explicit Counting(std::vector<const char*>& log, const char* name, std::uint64_t refuse_at = 100,
                    std::optional<int> refusal = std::nullopt, xor_grid::Ending end = {})
      : log_(log), name_(name), refuse_at_(refuse_at), refusal_(refusal), end_(end) {}
  std::optional<int> open() override {
    log_.push_back(name_);
    return refusal_;
  }
  void add(const xor_grid::PairCells& /*pair*/) override { ++added; }
  bool tick(std::uint64_t pairs) override { return pairs < refuse_at_; }
  xor_grid::Ending finish(bool all) override {
    log_.push_back(name_);
    EXPECT_TRUE(all);
    return end_;
  }

  std::uint64_t added = 0;

 private:
  std::vector<const char*>& log_;
  const char* name_;
  std::uint64_t refuse_at_;
  std::optional<int> refusal_;
  xor_grid::Ending end_;
};

class Recorded : public xor_grid::CellRecord {
 public:
  std::optional<xor_grid::IndexedCell> known() override {
    return known_ < 1 ? std::optional<xor_grid::IndexedCell>({known_++, {State::trained, 5}})
                      : std::nullopt;
  }
  void finished(const std::vector<xor_grid::IndexedCell>& cells) override {
    finished_cells += cells.size();
  }

  std::uint64_t finished_cells = 0;

 private:
  std::uint64_t known_ = 0;
};

// Every output gets every pair, the record alone the cells; the sweep goes
// on only while every output agrees.
TEST(Outputs, AllGetEveryPairAndAnyOneStopsTheSweep) {
  const Fixture f;
  std::vector<const char*> log;
  Counting eager(log, "eager");
  Counting tired(log, "tired", 2);
  Recorded record;
  xor_grid::Outputs outputs;
  outputs.add(eager);
  outputs.add(tired);
  outputs.record_with(record);
  const xor_grid::PlanCalls calls = outputs.calls();
  const xor_grid::Cell cell{State::trained, 5};
  calls.pair({0, &f.plan.rate(0), &f.plan.beta(0), &cell, 1});
  calls.finished({{0, {State::trained, 5}}, {1, {State::limit, 9}}});
  EXPECT_EQ(eager.added, 1u);
  EXPECT_EQ(tired.added, 1u);
  EXPECT_EQ(record.finished_cells, 2u);
  EXPECT_EQ(calls.known()->index, 0u);
  EXPECT_EQ(calls.known(), std::nullopt);
  EXPECT_TRUE(calls.keep_going(1));
  EXPECT_FALSE(calls.keep_going(2));
}

// They open in order up to the first that refuses, and finish in order up
// to the first that says the rest are not to be; the status is the last
// one asked for.
TEST(Outputs, OpenAndFinishInTheirOrder) {
  std::vector<const char*> log;
  Counting first(log, "first");
  Counting failing(log, "failing", 100, std::nullopt, {1, true});
  Counting ending(log, "ending", 100, 2, {3, false});
  Counting never(log, "never");
  xor_grid::Outputs outputs;
  for (Counting* o : {&first, &failing, &ending, &never}) {
    outputs.add(*o);
  }
  EXPECT_EQ(outputs.open(), 2);
  EXPECT_EQ(log, (std::vector<const char*>{"first", "failing", "ending"}));
  log.clear();
  EXPECT_EQ(outputs.finish(true), 3);
  EXPECT_EQ(log, (std::vector<const char*>{"first", "failing", "ending"}));

  xor_grid::Outputs two;
  two.add(failing);
  two.add(first);
  EXPECT_EQ(two.finish(true), 1);
}

}  // namespace
