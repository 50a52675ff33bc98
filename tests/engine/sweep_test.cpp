// The sweep: every cell as the trainer trains it, on any number of
// threads, in grid order, known cells taken as given, stopped when asked,
// a worker's failure thrown to the caller; the trainers an MPI rank runs.
#include "engine/sweep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "plan/range.h"
#include "plan_cells.h"

namespace {

using xor_run::State;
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

}  // namespace
