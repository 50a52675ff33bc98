// The state file's slots and the file itself, apart from any sweep: what is
// written is read back, and what damage, a kill or a second user does to it
// is seen.
#include "state/state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "plan/arithmetic.h"
#include "plan/range.h"
#include "state/state_format.h"

namespace {

using xor_grid::Cell;
using xor_grid::IndexedCell;
using xor_grid::SlotFormat;
using xor_grid::State;

struct Limit {
  std::int64_t limit;
  std::size_t bytes;  // of a slot
};

void PrintTo(const Limit& l, std::ostream* os) { *os << l.limit; }

// The cells a limit allows, of every state, at indices near and far.
std::vector<IndexedCell> cells_for(std::int64_t limit) {
  std::vector<IndexedCell> cells;
  const std::vector<std::uint64_t> indices = {0, 1, 4095, 4096, 65537, (1ULL << 30) - 1};
  const std::vector<std::int64_t> epochs = {1, 2, limit / 2 + 1, limit - 1, limit};
  for (const std::uint64_t index : indices) {
    for (const std::int64_t e : epochs) {
      if (e < 1 || e > limit) {
        continue;
      }
      for (const State s : {State::trained, State::nan, State::stalled}) {
        cells.push_back({index, {s, e}});
      }
    }
    cells.push_back({index, {State::limit, limit}});
  }
  return cells;
}

class Slots : public testing::TestWithParam<Limit> {};

TEST_P(Slots, GiveBackWhatWasWritten) {
  const SlotFormat format(GetParam().limit);
  ASSERT_EQ(format.bytes(), GetParam().bytes);
  for (const IndexedCell& c : cells_for(GetParam().limit)) {
    std::array<unsigned char, 16> slot{};
    format.encode(c, slot.data());
    Cell back{};
    ASSERT_EQ(format.decode(c.index, slot.data(), back), SlotFormat::Read::known) << c.index;
    EXPECT_EQ(back.state, c.cell.state);
    EXPECT_EQ(back.epochs, c.cell.epochs);
  }
}

TEST_P(Slots, SeeEverySingleFlippedBit) {
  const SlotFormat format(GetParam().limit);
  int missed = 0;
  for (const IndexedCell& c : cells_for(GetParam().limit)) {
    std::array<unsigned char, 16> slot{};
    format.encode(c, slot.data());
    for (std::size_t bit = 0; bit < 8 * format.bytes(); ++bit) {
      std::array<unsigned char, 16> flipped = slot;
      flipped[bit / 8] ^= static_cast<unsigned char>(1U << (bit % 8));
      Cell back{};
      missed += format.decode(c.index, flipped.data(), back) != SlotFormat::Read::damaged ? 1 : 0;
    }
  }
  EXPECT_EQ(missed, 0);
}

// A write torn after `cut` bytes, from either end, the rest left as it was:
// zeros in a slot never written before.
TEST_P(Slots, SeeASlotCutAtAnyByte) {
  const SlotFormat format(GetParam().limit);
  int missed = 0;
  for (const IndexedCell& c : cells_for(GetParam().limit)) {
    std::array<unsigned char, 16> slot{};
    format.encode(c, slot.data());
    for (std::size_t cut = 1; cut < format.bytes(); ++cut) {
      std::array<unsigned char, 16> head{};
      std::array<unsigned char, 16> tail{};
      std::copy(slot.begin(), slot.begin() + static_cast<std::ptrdiff_t>(cut), head.begin());
      std::copy(slot.begin() + static_cast<std::ptrdiff_t>(cut),
                slot.begin() + static_cast<std::ptrdiff_t>(format.bytes()),
                tail.begin() + static_cast<std::ptrdiff_t>(cut));
      Cell back{};
      missed += format.decode(c.index, head.data(), back) != SlotFormat::Read::damaged ? 1 : 0;
      missed += format.decode(c.index, tail.data(), back) != SlotFormat::Read::damaged ? 1 : 0;
    }
  }
  EXPECT_EQ(missed, 0);
}

// A slot copied to another place, or one of another limit, is not taken.
TEST_P(Slots, BelongToTheirPlace) {
  const SlotFormat format(GetParam().limit);
  std::array<unsigned char, 16> slot{};
  format.encode({7, {State::trained, 1}}, slot.data());
  Cell back{};
  for (const std::uint64_t other : {6ULL, 8ULL, 7ULL + 4096, 7ULL << 20}) {
    EXPECT_EQ(format.decode(other, slot.data(), back), SlotFormat::Read::damaged) << other;
  }
  const std::array<unsigned char, 16> zeros{};
  EXPECT_EQ(format.decode(7, zeros.data(), back), SlotFormat::Read::unknown);
}

INSTANTIATE_TEST_SUITE_P(Table, Slots,
                         testing::Values(Limit{1, 8}, Limit{3000, 8}, Limit{1000000, 8},
                                         Limit{(1LL << 36) - 1, 8}, Limit{1LL << 36, 16},
                                         Limit{999999999999999999LL, 16}));

TEST(Arithmetic, IsOneOfTheKnownRoutines) {
  EXPECT_EQ(xor_grid::arithmetic_name(xor_grid::arithmetic_fingerprint()).rfind("nieznana", 0),
            std::string::npos);
  EXPECT_EQ(xor_grid::arithmetic_name(1).rfind("nieznana biblioteka C", 0), 0U);
}

constexpr std::uint64_t kCells = 100000;
constexpr std::int64_t kLimit = 5000;

// A folder of its own, removed afterwards.
class StateFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "xor_state_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    path_ = (dir_ / "grid.st").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  const std::string header_ = "xor_sweep: plik stanu, wersja 2\nproba\n\n";
  std::filesystem::path dir_;
  std::string path_;
};

Cell cell_of(std::uint64_t index) {
  return {index % 7 == 0 ? State::limit : State::trained,
          index % 7 == 0 ? kLimit : static_cast<std::int64_t>(1 + index % 4999)};
}

// Cells recorded in any order come back in grid order, and only those.
TEST_F(StateFolder, CellsRecordedInAnyOrderComeBackInGridOrder) {
  std::vector<IndexedCell> cells;
  for (std::uint64_t k = 0; k < kCells; k += 3) {
    cells.push_back({k, cell_of(k)});
  }
  std::shuffle(cells.begin(), cells.end(), std::mt19937(5));
  {
    xor_grid::StateFile state;
    ASSERT_TRUE(state.open(path_, header_, kCells, kLimit)) << state.error();
    EXPECT_EQ(state.known(), 0U);
    for (std::size_t at = 0; at < cells.size(); at += 1000) {
      const auto end =
          cells.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1000, cells.size()));
      ASSERT_TRUE(state.record({cells.begin() + static_cast<std::ptrdiff_t>(at), end}));
      ASSERT_TRUE(state.tick());
    }
    ASSERT_TRUE(state.close()) << state.error();
  }
  EXPECT_EQ(std::filesystem::file_size(path_),
            xor_grid::first_slot_at(header_.size()) + 8 * kCells);
  xor_grid::StateFile again;
  ASSERT_TRUE(again.open(path_, header_, kCells, kLimit)) << again.error();
  EXPECT_EQ(again.known(), cells.size());
  EXPECT_EQ(again.note(), "");
  std::uint64_t expected = 0;
  int wrong = 0;
  for (auto c = again.next_known(); c; c = again.next_known(), expected += 3) {
    wrong += c->index != expected || c->cell.epochs != cell_of(expected).epochs ||
                     c->cell.state != cell_of(expected).state
                 ? 1
                 : 0;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(expected, cells.size() * 3);
}

// While one holds the file, a second is refused at once, saying so; once
// the first has closed it, the second may have it.
TEST_F(StateFolder, OneUserAtATime) {
  xor_grid::StateFile first;
  ASSERT_TRUE(first.open(path_, header_, kCells, kLimit)) << first.error();
  xor_grid::StateFile second;
  EXPECT_FALSE(second.open(path_, header_, kCells, kLimit));
  EXPECT_NE(second.error().find("uzywa go inny sweep"), std::string::npos) << second.error();
  EXPECT_FALSE(second.foreign());
  ASSERT_TRUE(first.close());
  xor_grid::StateFile third;
  EXPECT_TRUE(third.open(path_, header_, kCells, kLimit)) << third.error();
  EXPECT_TRUE(third.close());
  EXPECT_FALSE(std::filesystem::exists(path_ + ".lock"));
}

// State files of this format, written by xor_sweep --stan with these
// --uczenie, --beta and --limit-epok and kept in tests/data as long as the
// format is: this build reads every cell of them back. Their headers are
// this build's but for the arithmetic, whichever it is here.
struct Golden {
  const char* file;
  const char* rates;
  const char* betas;
  std::int64_t limit;
  std::vector<Cell> cells;  // in grid order
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.file; }

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `header` with its arithmetic line taken from `other`.
std::string with_arithmetic_of(std::string header, const std::string& other) {
  const auto line = [](const std::string& h) {
    const std::size_t at = h.find("\narytmetyka: ") + 1;
    return std::make_pair(at, h.find('\n', at) - at);
  };
  const auto [at, size] = line(header);
  const auto [other_at, other_size] = line(other);
  return header.replace(at, size, other, other_at, other_size);
}

class Goldens : public StateFolder, public testing::WithParamInterface<Golden> {};

TEST_P(Goldens, AreReadBackWhole) {
  const Golden& g = GetParam();
  const std::string bytes = read_all(std::string(XOR_TEST_DATA "/") + g.file);
  ASSERT_NE(bytes.find("\n\n"), std::string::npos) << g.file;
  const std::string header = bytes.substr(0, bytes.find("\n\n") + 2);
  const xor_grid::Range rates = xor_grid::parse_list(g.rates, 100);
  const xor_grid::Range betas = xor_grid::parse_list(g.betas, 100);
  ASSERT_EQ(rates.values.size() * betas.values.size(), g.cells.size());
  EXPECT_EQ(with_arithmetic_of(
                xor_grid::state_header(xor_grid::Plan::grid(rates.values, betas.values, g.limit)),
                header),
            header);
  std::ofstream(path_, std::ios::binary) << bytes;
  xor_grid::StateFile state;
  ASSERT_TRUE(state.open(path_, header, g.cells.size(), g.limit)) << state.error();
  EXPECT_EQ(state.known(), g.cells.size());
  EXPECT_EQ(state.note(), "");
  using Known = std::tuple<std::uint64_t, State, std::int64_t>;
  std::vector<Known> expected;
  for (std::uint64_t k = 0; k < g.cells.size(); ++k) {
    expected.emplace_back(k, g.cells[k].state, g.cells[k].epochs);
  }
  std::vector<Known> read;
  for (auto c = state.next_known(); c && read.size() <= g.cells.size(); c = state.next_known()) {
    read.emplace_back(c->index, c->cell.state, c->cell.epochs);
  }
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(state.close()) << state.error();
}

// Every state, in slots of 8 bytes and of 16.
INSTANTIATE_TEST_SUITE_P(Table, Goldens,
                         testing::Values(Golden{"state_v2_8_byte_slots.stan",
                                                "1e-300,5,1e300",
                                                "1,5,100",
                                                20000,
                                                {{State::stalled, 1},
                                                 {State::stalled, 1},
                                                 {State::stalled, 1},
                                                 {State::trained, 18384},
                                                 {State::limit, 20000},
                                                 {State::stalled, 1},
                                                 {State::nan, 3},
                                                 {State::nan, 3},
                                                 {State::nan, 3}}},
                                         Golden{"state_v2_16_byte_slots.stan",
                                                "1e-300,5,1e300",
                                                "1.0,100",
                                                100000000000,
                                                {{State::stalled, 1},
                                                 {State::stalled, 1},
                                                 {State::trained, 18384},
                                                 {State::stalled, 1},
                                                 {State::nan, 3},
                                                 {State::nan, 3}}}));

}  // namespace
