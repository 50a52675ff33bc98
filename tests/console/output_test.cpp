#include "console/output.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "captured.h"
#include "console/report.h"
#include "network/network.h"
#include "run/run.h"

namespace {

using xor_console::Output;

std::string printf_fixed(double v, int decimals) {
  std::array<char, 512> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, v);
  return text.data();
}

// Each value to six and to three decimals, one per line, as Output writes
// them and as printf does.
void expect_like_printf(const std::vector<double>& values) {
  std::string expected;
  for (const double v : values) {
    expected += printf_fixed(v, 6) + " " + printf_fixed(v, 3) + "\n";
  }
  const std::string ours = captured([&](Output& out) {
    for (const double v : values) {
      out.fixed(v, 6);
      out.text(" ");
      out.fixed(v, 3);
      out.text("\n");
    }
  });
  ASSERT_EQ(ours.size(), expected.size());
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    if (ours[k] != expected[k]) {
      const std::size_t line_end = expected.find('\n', k);
      FAIL() << "ours: " << ours.substr(line_start, line_end - line_start)
             << "\nprintf: " << expected.substr(line_start, line_end - line_start);
    }
    if (ours[k] == '\n') {
      line_start = k + 1;
    }
  }
}

TEST(Fixed, MatchesPrintfOnEdges) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  expect_like_printf({0.0,
                      -0.0,
                      1.0,
                      0.5,
                      0.0000005,
                      0.9999995,
                      0.0005,
                      0.9995,
                      0.0015,
                      0.0025,
                      0.0000015,
                      0.0000025,
                      0.1234565,
                      1e-300,
                      4.9e-324,
                      0.99999999999,
                      1e300,
                      -1e300,
                      std::numeric_limits<double>::max(),
                      -std::numeric_limits<double>::max(),
                      inf,
                      -inf,
                      nan,
                      -nan});
}

struct Tie {
  double value;  // exactly halfway between two values of the last digit
  int decimals;
  const char* shown;
};

void PrintTo(const Tie& t, std::ostream* os) { *os << printf_fixed(t.value, 10); }

class ExactTies : public testing::TestWithParam<Tie> {};

// Halfway in binary too, so only the rule decides: to the even digit, as the
// C library's printf rounds. Halves of odd sixteenths are ties at three
// decimals, of odd 128ths at six.
TEST_P(ExactTies, GoToTheEvenDigit) {
  const Tie& t = GetParam();
  const std::string ours = captured([&](Output& out) { out.fixed(t.value, t.decimals); });
  EXPECT_EQ(ours, t.shown);
  EXPECT_EQ(ours, printf_fixed(t.value, t.decimals));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExactTies,
    testing::Values(Tie{0.0625, 3, "0.062"}, Tie{0.1875, 3, "0.188"}, Tie{0.3125, 3, "0.312"},
                    Tie{0.9375, 3, "0.938"}, Tie{-0.0625, 3, "-0.062"}, Tie{-0.9375, 3, "-0.938"},
                    Tie{1000.0625, 3, "1000.062"}, Tie{0.0078125, 6, "0.007812"},
                    Tie{0.0234375, 6, "0.023438"}, Tie{0.9921875, 6, "0.992188"},
                    Tie{0.5078125, 6, "0.507812"}, Tie{-0.0078125, 6, "-0.007812"},
                    Tie{12.0390625, 6, "12.039062"}));

TEST(Fixed, MatchesPrintfOnUnitValues) {
  std::vector<double> values;
  std::mt19937_64 bits(20261222);  // fixed seed: the same values every run
  for (int k = 0; k < 1000000; ++k) {
    // Uniform in [0, 1) from 53 random bits.
    values.push_back(static_cast<double>(bits() >> 11) * 0x1p-53);
  }
  // Just below, at and just above every halfway point of the last digit.
  for (const double step : {1e-3, 1e-6}) {
    for (int k = 0; k < 20000; ++k) {
      const double half = (k + 0.5) * step;
      values.push_back(std::nextafter(half, 0.0));
      values.push_back(half);
      values.push_back(std::nextafter(half, 1.0));
    }
  }
  expect_like_printf(values);
}

// The answer key keeps a trained run's outputs in thousandths: the very
// digits the trainer's results block prints, on unit values, near every
// half-thousandth and on the exact ties.
TEST(Fixed, ThousandthsAreTheResultsBlocksDigits) {
  std::vector<double> values = {0, 1, 0.0005, 0.0015, 0.0625, 0.1875, 0.9375, 0.9995, 0x1p-60};
  for (int k = 0; k <= 2000; ++k) {
    const double half = (k + 0.5) / 2000;
    values.push_back(k / 2000.0);
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1.0));
  }
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 100000; ++k) {
    values.push_back(unit(random));
  }
  for (const double y : values) {
    std::array<char, 400> digits{};
    const std::string printed(digits.data(), xor_console::format_fixed(digits.data(), y, 3));
    const unsigned t = xor_run::thousandths(y);
    EXPECT_EQ(std::to_string(t / 1000) + "." + std::to_string(1000 + t % 1000).substr(1), printed)
        << std::hexfloat << y;
  }
}

TEST(Integer, PrintsEveryRange) {
  EXPECT_EQ(captured([](Output& out) {
              out.integer(0);
              out.text(" ");
              out.integer(-17);
              out.text(" ");
              out.integer(std::numeric_limits<std::int64_t>::max());
              out.text(" ");
              out.integer(std::numeric_limits<std::int64_t>::min());
            }),
            "0 -17 9223372036854775807 -9223372036854775808");
}

TEST(Buffer, KeepsTextLongerThanItselfWhole) {
  std::string big;
  for (std::size_t k = 0; k < 3 * Output::kCapacity + 123; ++k) {
    big += static_cast<char>('a' + k % 26);
  }
  EXPECT_EQ(captured([&](Output& out) {
              out.text("<");
              out.text(big);
              out.fixed(0.25, 3);
            }),
            "<" + big + "0.250");
}

TEST(Buffer, ReportsAStreamThatCannotBeWritten) {
  const char* const name = "output_test_read_only.txt";
  std::FILE* created = std::fopen(name, "w");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  std::FILE* read_only = std::fopen(name, "r");  // refuses every write
  ASSERT_NE(read_only, nullptr);
  {
    Output out(read_only);
    out.text("lost");
    EXPECT_FALSE(out.failed()) << "nothing is written before the buffer is handed over";
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    out.text("dropped");
  }
  std::fclose(read_only);
  std::remove(name);
}

}  // namespace

namespace {

TEST(EpochReport, CountsOnPastThe32BitRange) {
  xor_net::Network n;
  n.wsp_ucz = 0;  // weights never move, so epochs go on for ever
  n.beta = 1;
  xor_net::load(n);
  n.epoka = std::numeric_limits<std::int32_t>::max();
  xor_net::epoch(n);
  EXPECT_EQ(captured([&](Output& out) { xor_console::report_epoch(out, n); }),
            "epoka: 2147483648 \nY0: 0.343135\nY1: 0.738190\nY2: 0.738190\nY3: 0.306668\n");
}

}  // namespace
