// The sinks a sweep's cells go to, fed by hand as a sweep would feed them.
#include "grid/sinks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "captured.h"
#include "console/output.h"
#include "grid/range.h"

namespace {

using xor_run::State;

// rates 0 and 0.5 down, betas 1 and 5 across.
struct Fixture {
  xor_grid::Range rates = xor_grid::parse_range("0:0.5:0.5", 10);
  xor_grid::Range betas = xor_grid::parse_range("1:5:4", 10);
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

class Rows : public testing::TestWithParam<RowsCase> {};

TEST_P(Rows, ShowEveryCellInItsPlace) {
  const RowsCase& c = GetParam();
  const Fixture f;
  const std::string text = captured([&](xor_console::Output& out) {
    xor_grid::Rows rows(f.rates.values, f.betas.values, c.format, out);
    f.feed(rows);
    EXPECT_TRUE(rows.tick(4));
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
  xor_grid::Overview overview(f.rates.values, f.betas.values, 2000);
  f.feed(overview);
  const std::string text = overview.text();
  EXPECT_EQ(text.rfind("Epoka, w ktorej siec zostala nauczona\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n0.5             L  221\n"), std::string::npos) << text;
}

TEST(Overview, IsTheSummaryOfAGridTooWideForATable) {
  const xor_grid::Range rates = xor_grid::parse_range("5", 10);
  const xor_grid::Range betas = xor_grid::parse_range("1:101:1", 200);
  xor_grid::Overview overview(rates.values, betas.values, 10);
  for (std::uint64_t k = 0; k < betas.values.size(); ++k) {
    overview.add({k, {State::limit, 10}});
  }
  const std::string text = overview.text();
  EXPECT_EQ(text.rfind("Siatka 1 x 101 = 101", 0), 0u) << text;
}

// Counts what it is given; its tick says no once `refuse_at` cells were added.
class Counting : public xor_grid::Sink {
 public:
  explicit Counting(std::uint64_t refuse_at) : refuse_at_(refuse_at) {}
  void add(const xor_grid::IndexedCell& /*cell*/) override { ++added; }
  void finished(const std::vector<xor_grid::IndexedCell>& cells) override {
    finished_cells += cells.size();
  }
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
  const xor_grid::SweepCalls calls = xor_grid::calls_to({&eager, &tired}, [&stop] { return stop; });
  calls.in_order({0, {State::trained, 5}});
  calls.finished({{0, {State::trained, 5}}, {1, {State::limit, 9}}});
  EXPECT_EQ(eager.added, 1u);
  EXPECT_EQ(tired.added, 1u);
  EXPECT_EQ(eager.finished_cells, 2u);
  EXPECT_EQ(tired.finished_cells, 2u);
  EXPECT_TRUE(calls.keep_going(1));
  EXPECT_FALSE(calls.keep_going(2));
  stop = true;
  EXPECT_FALSE(calls.keep_going(1));
}

}  // namespace
