#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "picture/svg.h"
#include "plan/range.h"
#include "plan_cells.h"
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

struct CellCase {
  double wsp_ucz;
  double beta;
  std::int64_t limit;
  State state;
  std::int64_t epochs;
};

class Cells : public testing::TestWithParam<CellCase> {};

TEST_P(Cells, EndInTheirState) {
  const CellCase& c = GetParam();
  const xor_grid::Cell cell = xor_run::train(c.wsp_ucz, c.beta, c.limit);
  EXPECT_EQ(xor_run::state_name(cell.state), xor_run::state_name(c.state));
  EXPECT_EQ(cell.epochs, c.epochs);
}

INSTANTIATE_TEST_SUITE_P(Table, Cells,
                         testing::Values(CellCase{5, 1, 1000000, State::trained, 18384},
                                         CellCase{0.5, 5, 1000000, State::trained, 221},
                                         CellCase{0.5, 5, 221, State::trained, 221},
                                         CellCase{0.5, 5, 220, State::limit, 220},
                                         CellCase{1e300, 1, 1000000, State::nan, 3},
                                         CellCase{0, 1, 1000000, State::stalled, 1},
                                         CellCase{1, 0, 1000000, State::stalled, 1},
                                         CellCase{5, 2, 2000, State::limit, 2000}));

TEST(Sweep, GivesTheSameCellsOnAnyNumberOfThreads) {
  const std::vector<double> rates = {0, 0.5, 1, 5, 1e300};
  const std::vector<double> betas = {0, 1, 2, 5};
  const auto one = xor_test::cells_of(rates, betas, 20000, 1);
  ASSERT_EQ(one.size(), rates.size() * betas.size());
  for (const unsigned threads : {2U, 7U, 64U}) {
    const auto many = xor_test::cells_of(rates, betas, 20000, threads);
    for (std::size_t k = 0; k < one.size(); ++k) {
      EXPECT_EQ(many[k].state, one[k].state) << threads << " threads, cell " << k;
      EXPECT_EQ(many[k].epochs, one[k].epochs) << threads << " threads, cell " << k;
    }
  }
  // Cell r * betas + b is rates[r] with betas[b].
  EXPECT_EQ(one[3 * betas.size() + 1].epochs, 18384);
}

// A list's pairs, each under two trainers: pair p's cells 2p and 2p + 1,
// each from its own trainer, every cell in its place whatever the batch.
TEST(Sweep, TrainsAListUnderEachTrainer) {
  const std::vector<double> rates = {5, 0.5, 0, 2, 5, 0.5, 0};
  const std::vector<double> betas = {1, 5, 1, 1, 2, 5, 3};
  // The second trainer tells its cells by an epoch count of its own.
  const xor_grid::BatchTrainer marked{
      3, [](const xor_grid::Plan& plan, xor_grid::Batch& batch, const std::atomic<bool>&) {
        for (std::size_t k = 0; k < batch.indices.size(); ++k) {
          batch.cells[k] = {State::limit,
                            static_cast<std::int64_t>(plan.cell_rate(batch.indices[k]) * 10 +
                                                      plan.cell_beta(batch.indices[k]))};
        }
        return true;
      }};
  const xor_run::LabArithmetic any{xor_net::Exp::platform, "a", "a"};
  const xor_grid::Plan plan = xor_grid::Plan::list(
      xor_grid::shortest_values(rates), xor_grid::shortest_values(betas), 20000, {any, any});
  for (const unsigned threads : {1U, 3U}) {
    std::vector<std::uint64_t> pairs;
    std::vector<xor_grid::Cell> cells;
    bool agree = true;
    xor_grid::PlanCalls calls;
    calls.pair = [&](const xor_grid::PairCells& p) {
      pairs.push_back(p.pair);
      EXPECT_EQ(p.rate, &plan.rate(p.pair));
      EXPECT_EQ(p.beta, &plan.beta(p.pair));
      ASSERT_EQ(p.count, 2U);
      cells.insert(cells.end(), p.answers, p.answers + p.count);
      agree = agree && p.agree();
    };
    ASSERT_TRUE(
        xor_grid::sweep(plan, threads, calls, xor_grid::under_each({xor_grid::fastest(), marked})));
    ASSERT_EQ(cells.size(), 2 * rates.size());
    EXPECT_EQ(pairs, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(agree);
    const std::vector<xor_grid::Cell> alone = xor_test::cells_of({5, 0.5, 0}, {1, 5}, 20000, 1);
    EXPECT_EQ(cells[0].epochs, alone[0].epochs);  // 5/1
    EXPECT_EQ(cells[2].epochs, alone[3].epochs);  // 0.5/5
    EXPECT_EQ(cells[4].state, alone[4].state);    // 0/1
    for (std::size_t p = 0; p < rates.size(); ++p) {
      EXPECT_EQ(cells[2 * p + 1].epochs, static_cast<std::int64_t>(rates[p] * 10 + betas[p]))
          << "pair " << p;
    }
  }
}

// Cells handed to the trainers in runs, in any order, come back each once
// and as the sweep trains them; the trainers' end drops those unfinished.
TEST(Trainers, TrainTheCellsGivenAsTheSweepDoes) {
  const std::vector<double> rates = {0, 0.5, 1, 5, 1e300};
  const std::vector<double> betas = {0, 1, 2, 5};
  const xor_grid::Plan plan = xor_test::grid_of(rates, betas, 20000);
  const auto all = xor_test::cells_of(plan, 1);
  std::vector<int> seen(all.size(), 0);
  {
    xor_grid::Trainers trainers(plan, 3);
    ASSERT_EQ(trainers.started(), 3U);
    trainers.give(12, 8);
    trainers.give(0, 5);
    trainers.give(5, 7);
    for (std::size_t got = 0; got < all.size();) {
      for (const xor_grid::IndexedCell& c : trainers.finished(std::chrono::milliseconds(100))) {
        ASSERT_LT(c.index, all.size());
        ++seen[c.index];
        EXPECT_EQ(c.cell.state, all[c.index].state) << "cell " << c.index;
        EXPECT_EQ(c.cell.epochs, all[c.index].epochs) << "cell " << c.index;
        ++got;
      }
    }
    EXPECT_EQ(trainers.waiting(), 0U);
    // A cell still being trained when the trainers end is dropped.
    trainers.give(3 * betas.size() + 1, 1);
  }
  EXPECT_EQ(seen, std::vector<int>(all.size(), 1));
}

struct CountCase {
  std::size_t rates;
  std::size_t betas;
  std::size_t most;
  std::optional<std::size_t> cells;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.rates << " x " << c.betas << " of at most " << c.most;
}

class CellCounts : public testing::TestWithParam<CountCase> {};

// A product past size_t would wrap to a small count and pass any limit.
TEST_P(CellCounts, NeverWrap) {
  const CountCase& c = GetParam();
  EXPECT_EQ(xor_grid::cell_count(c.rates, c.betas, c.most), c.cells);
}

constexpr std::size_t kBiggest = std::numeric_limits<std::size_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, CellCounts,
    testing::Values(CountCase{3, 4, 100, 12}, CountCase{1000, 1000, 1000000, 1000000},
                    CountCase{1000, 1001, 1000000, std::nullopt},
                    CountCase{65536, 65536, 1000000, std::nullopt}, CountCase{0, kBiggest, 10, 0},
                    CountCase{kBiggest, 0, 10, 0}, CountCase{kBiggest, 1, kBiggest, kBiggest},
                    CountCase{kBiggest / 2 + 1, 2, kBiggest, std::nullopt},
                    CountCase{kBiggest, kBiggest, kBiggest, std::nullopt}));

TEST(Sweep, ReportsProgressUpToTheLastCell) {
  std::vector<std::uint64_t> seen;
  xor_test::cells_of(xor_test::grid_of({0.5, 5}, {1, 5}, 20000), 2,
                     [&](std::uint64_t done) { seen.push_back(done); });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 4u);
}

// Known cells are passed on as given, never trained; the new ones go to
// `finished` too; every cell reaches `pair` in grid order.
TEST(Sweep, TakesKnownCellsAsGivenAndTrainsTheRest) {
  const xor_grid::Plan plan = xor_test::grid_of({0.5, 5}, {1, 5}, 20000);
  const auto plain = xor_test::cells_of(plan, 1);
  // Epochs no run gives, so that a cell trained after all would show.
  std::vector<xor_grid::IndexedCell> known = {{1, {State::limit, 7}}, {2, {State::nan, 9}}};
  std::size_t given = 0;
  std::vector<xor_grid::IndexedCell> finished;
  std::vector<xor_grid::IndexedCell> in_order;
  xor_grid::PlanCalls calls;
  calls.known = [&]() -> std::optional<xor_grid::IndexedCell> {
    return given < known.size() ? std::optional(known[given++]) : std::nullopt;
  };
  calls.finished = [&](const std::vector<xor_grid::IndexedCell>& cells) {
    finished.insert(finished.end(), cells.begin(), cells.end());
  };
  calls.pair = [&](const xor_grid::PairCells& p) { in_order.push_back({p.pair, p.answer()}); };
  for (const unsigned threads : {1U, 3U}) {
    given = 0;
    finished.clear();
    in_order.clear();
    EXPECT_TRUE(xor_grid::sweep(plan, threads, calls, xor_grid::fastest()));
    ASSERT_EQ(in_order.size(), 4u);
    for (std::uint64_t k = 0; k < 4; ++k) {
      EXPECT_EQ(in_order[k].index, k);
    }
    EXPECT_EQ(in_order[1].cell.epochs, 7);
    EXPECT_EQ(in_order[2].cell.epochs, 9);
    EXPECT_EQ(in_order[0].cell.epochs, plain[0].epochs);
    EXPECT_EQ(in_order[3].cell.epochs, plain[3].epochs);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].index + finished[1].index, 3u);
  }
}

// A grid wider than the window: cells still come in order, once each.
TEST(Sweep, PassesOnAGridLargerThanItsWindowInOrder) {
  const std::vector<double> rates(3, 0.0);  // rate 0 stalls at once
  const std::vector<double> betas(xor_grid::kWindow, 1.0);
  std::uint64_t next = 0;
  bool ordered = true;
  xor_grid::PlanCalls calls;
  calls.pair = [&](const xor_grid::PairCells& p) { ordered = ordered && p.pair == next++; };
  EXPECT_TRUE(xor_grid::sweep(xor_test::grid_of(rates, betas, 10), 4, calls, xor_grid::fastest()));
  EXPECT_TRUE(ordered);
  EXPECT_EQ(next, 3 * xor_grid::kWindow);
}

// The first cell trains for 908,782 epochs while the 65,536 after it stall
// at once: the threads fill the window behind it and must stop there, or a
// cell a window further on would take the first one's slot.
TEST(Sweep, WaitsAWindowBehindASlowFirstCell) {
  const xor_grid::Range betas = xor_grid::parse_list("1,0:6.5535e-296:1e-300", 1 << 20);
  ASSERT_EQ(betas.values.size(), xor_grid::kWindow + 1);
  const auto cells = xor_test::cells_of(
      xor_grid::Plan::grid(xor_grid::shortest_values({0.1}), betas.values, 3000000), 4);
  ASSERT_EQ(cells.size(), xor_grid::kWindow + 1);
  EXPECT_EQ(cells.front().state, State::trained);
  EXPECT_EQ(cells.front().epochs, 908782);
  EXPECT_EQ(cells.back().state, State::stalled);
  EXPECT_EQ(cells.back().epochs, 1);
}

TEST(Sweep, StopsWhenAskedWithAPrefixPassedOn) {
  const std::vector<double> rates = {5, 5, 5, 5};
  const std::vector<double> betas = {2, 2};  // never trains: each cell runs to the limit
  std::vector<std::uint64_t> seen;
  xor_grid::PlanCalls calls;
  calls.pair = [&](const xor_grid::PairCells& p) { seen.push_back(p.pair); };
  calls.keep_going = [](std::uint64_t) { return false; };
  EXPECT_FALSE(
      xor_grid::sweep(xor_test::grid_of(rates, betas, 1000000000), 2, calls, xor_grid::fastest()));
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k], k);
  }
  EXPECT_LT(seen.size(), 8u);
}

// What a worker's trainer or a call throws reaches the caller once every
// thread has ended, whatever the number of threads; nothing is left running.
TEST(Sweep, ThrowsWhatAWorkerOrACallThrew) {
  const xor_grid::Plan plan = xor_test::grid_of({0, 0.5, 5}, {1, 5, 2}, 20000);
  // Fails on the cell of pair 4 alone, so the others go on meanwhile.
  const xor_grid::BatchTrainer failing{
      1, [](const xor_grid::Plan& p, xor_grid::Batch& batch, const std::atomic<bool>& abandon) {
        for (const std::uint64_t index : batch.indices) {
          if (index == 4) {
            throw std::runtime_error("cell 4");
          }
        }
        return xor_grid::one_by_one().train(p, batch, abandon);
      }};
  for (const unsigned threads : {1U, 4U}) {
    std::vector<std::uint64_t> pairs;
    xor_grid::PlanCalls calls;
    calls.pair = [&](const xor_grid::PairCells& c) { pairs.push_back(c.pair); };
    EXPECT_THROW(xor_grid::sweep(plan, threads, calls, failing), std::runtime_error) << threads;
    EXPECT_LE(pairs.size(), 4U);  // the pairs before the failed one at most

    xor_grid::PlanCalls throwing;
    throwing.pair = [](const xor_grid::PairCells& c) {
      if (c.pair == 2) {
        throw std::runtime_error("pair 2");
      }
    };
    EXPECT_THROW(xor_grid::sweep(plan, threads, throwing, xor_grid::fastest()), std::runtime_error)
        << threads;
  }
  xor_grid::Trainers trainers(plan, 2, failing);
  trainers.give(0, plan.cell_count());
  EXPECT_THROW(
      for (;;) { (void)trainers.finished(std::chrono::milliseconds(100)); }, std::runtime_error);
}

TEST(Reports, ShowEveryCellInItsPlace) {
  const xor_grid::Range rates = xor_grid::parse_range("0:0.5:0.5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
  const std::vector<xor_grid::Cell> cells = {
      {State::stalled, 1}, {State::stalled, 1}, {State::limit, 2000}, {State::trained, 221}};
  const xor_grid::Grid grid{rates.values, betas.values, cells, 2000};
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
  const xor_grid::Grid grid{rates.values, betas.values, cells, 200000};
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
  xor_grid::MapPictures maps(rates.values, betas.values, a.limit, false, true, 1);
  const std::vector<xor_grid::Cell> cells(total, {State::limit, a.limit});
  if (maps.svg_from_cells()) {
    return xor_grid::svg({rates.values, betas.values, cells, a.limit});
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
