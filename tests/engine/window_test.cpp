// The reorder window on its own: cells handed out, finished in any order,
// passed on in grid order.
#include "engine/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {

using xor_grid::IndexedCell;
using xor_grid::kWindow;
using xor_grid::ReorderWindow;
using xor_run::State;

// The cell a test gives index k: its epochs tell the index back.
IndexedCell cell_of(std::uint64_t k) {
  return {k, {State::trained, static_cast<std::int64_t>(k) + 1}};
}

// Known cells from a list, in its order.
ReorderWindow::Known known_from(const std::vector<std::uint64_t>& indices) {
  return [indices, at = std::size_t{0}]() mutable -> std::optional<IndexedCell> {
    if (at == indices.size()) {
      return std::nullopt;
    }
    return cell_of(indices[at++]);
  };
}

// Checks that `passed` continues the grid order from `expected`.
void expect_in_order(const std::vector<IndexedCell>& passed, std::uint64_t& expected) {
  for (const IndexedCell& c : passed) {
    ASSERT_EQ(c.index, expected);
    ASSERT_EQ(c.cell.epochs, static_cast<std::int64_t>(expected) + 1);
    ++expected;
  }
}

// Batches of random sizes finish in random order, every seventh cell known
// beforehand: each cell not known is handed out once, none runs past the
// window, and all come out in grid order.
TEST(ReorderWindow, PutsCellsFinishedInRandomOrderInGridOrder) {
  const std::uint64_t total = 2 * kWindow + 123;
  std::vector<std::uint64_t> known;
  for (std::uint64_t k = 3; k < total; k += 7) {
    known.push_back(k);
  }
  ReorderWindow window(total, known_from(known));
  std::mt19937_64 random(20261222);
  std::vector<std::uint64_t> running;
  std::vector<int> handed(total, 0);
  std::vector<IndexedCell> passed;
  std::uint64_t expected = 0;
  while (!window.all_passed()) {
    if (random() % 3 != 0 && window.may_hand_out()) {
      std::vector<std::uint64_t> batch;
      window.hand_out(1 + random() % 300, batch);
      for (const std::uint64_t k : batch) {
        ASSERT_LT(k, window.passed() + kWindow);
        ASSERT_NE(k % 7, 3U) << "known cell " << k << " handed out";
        ++handed[k];
        running.push_back(k);
      }
    } else if (!running.empty()) {
      const std::size_t at = random() % running.size();
      ASSERT_TRUE(window.finish(cell_of(running[at])));
      running[at] = running.back();
      running.pop_back();
    }
    window.pass_on(1 + random() % 1000, passed);
    expect_in_order(passed, expected);
    passed.clear();
  }
  EXPECT_EQ(expected, total);
  for (std::uint64_t k = 0; k < total; ++k) {
    ASSERT_EQ(handed[k], k % 7 == 3 ? 0 : 1) << "cell " << k;
  }
  EXPECT_TRUE(window.all_handed_out());
}

// With the first cell still running, no more than a window's cells are
// handed out; the first one finishing lets exactly one more go.
TEST(ReorderWindow, IsFullAWindowAheadOfASlowFirstCell) {
  ReorderWindow window(kWindow + 10, {});
  std::vector<std::uint64_t> cells;
  window.hand_out(kWindow + 10, cells);
  ASSERT_EQ(cells.size(), kWindow);
  EXPECT_EQ(cells.back(), kWindow - 1);
  EXPECT_FALSE(window.may_hand_out());
  for (std::uint64_t k = 1; k < kWindow; ++k) {
    ASSERT_TRUE(window.finish(cell_of(k)));
  }
  std::vector<IndexedCell> passed;
  EXPECT_FALSE(window.pass_on(kWindow, passed));
  EXPECT_TRUE(passed.empty());
  cells.clear();
  window.hand_out(10, cells);
  EXPECT_TRUE(cells.empty()) << "cell " << cells.front() << " would take the first cell's slot";

  ASSERT_TRUE(window.finish(cell_of(0)));
  EXPECT_TRUE(window.pass_on(3, passed));
  std::uint64_t expected = 0;
  expect_in_order(passed, expected);
  EXPECT_EQ(window.passed(), 3U);
  window.hand_out(10, cells);
  EXPECT_EQ(cells, (std::vector<std::uint64_t>{kWindow, kWindow + 1, kWindow + 2}));
}

// What a fault elsewhere could bring is refused and changes nothing: a
// cell never handed out, one finished twice, one already passed on.
TEST(ReorderWindow, RefusesCellsItDidNotHandOut) {
  ReorderWindow window(100, known_from({2}));
  std::vector<std::uint64_t> cells;
  window.hand_out(3, cells);
  ASSERT_EQ(cells, (std::vector<std::uint64_t>{0, 1, 3}));
  EXPECT_FALSE(window.finish(cell_of(4)));
  EXPECT_FALSE(window.finish(cell_of(2)));
  EXPECT_TRUE(window.finish(cell_of(0)));
  EXPECT_FALSE(window.finish(cell_of(0)));
  std::vector<IndexedCell> passed;
  window.pass_on(100, passed);
  ASSERT_EQ(passed.size(), 1U);
  EXPECT_FALSE(window.finish(cell_of(0)));
  EXPECT_TRUE(window.finish(cell_of(1)));
  std::vector<IndexedCell> finished;
  window.newly_finished(finished);
  ASSERT_EQ(finished.size(), 2U);
  EXPECT_EQ(finished[0].index, 0U);
  EXPECT_EQ(finished[1].index, 1U);
}

}  // namespace
