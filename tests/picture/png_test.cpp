#include "picture/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "picture/colour.h"
#include "picture/svg.h"
#include "plan/range.h"
#include "reports/heatmap.h"
#include "reports/map.h"

#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#ifndef __clang_analyzer__
#define STB_IMAGE_IMPLEMENTATION
#endif
#include <stb_image.h>

#include "heatmap_of.h"

namespace {

using xor_grid::State;

// Two rows of three cells, one of each kind and both ends of the scale.
const std::vector<xor_grid::Cell> kCells = {{State::trained, 10},  {State::trained, 1000},
                                            {State::trained, 100}, {State::limit, 1000},
                                            {State::nan, 3},       {State::stalled, 1}};

TEST(Png, DecodesToTheMapsSizeAndColours) {
  xor_grid::Map map(2, 3);
  for (std::uint64_t k = 0; k < kCells.size(); ++k) {
    map.set(k / 3, k % 3, kCells[k]);
  }
  constexpr std::size_t kScale = 4;
  const std::optional<std::string> bytes =
      xor_picture::png(std::move(map).raster(static_cast<int>(kScale)));
  ASSERT_TRUE(bytes);
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                            static_cast<int>(bytes->size()), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(width, 3 * kScale);
  EXPECT_EQ(height, 2 * kScale);
  // Fewest epochs at the scale's start, most at its end, 100 half way on
  // the logarithmic scale from 10 to 1000.
  const std::vector<xor_picture::Rgb> expected = {
      xor_picture::sequential(0), xor_picture::sequential(1), xor_picture::sequential(0.5),
      xor_grid::kLimitColour,     xor_grid::kNanColour,       xor_grid::kStalledColour};
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const xor_picture::Rgb want = expected[(y / kScale) * 3 + x / kScale];
      const unsigned char* p = pixels + (y * w + x) * 3;
      EXPECT_EQ(p[0], want.r) << x << "," << y;
      EXPECT_EQ(p[1], want.g) << x << "," << y;
      EXPECT_EQ(p[2], want.b) << x << "," << y;
    }
  }
  stbi_image_free(pixels);
}

TEST(Png, StateColoursDifferFromEachOtherAndTheScale) {
  const std::vector<xor_picture::Rgb> marks = {xor_grid::kLimitColour, xor_grid::kNanColour,
                                               xor_grid::kStalledColour};
  for (std::size_t a = 0; a < marks.size(); ++a) {
    for (int k = 0; k <= 10; ++k) {
      EXPECT_NE(xor_picture::hex(marks[a]), xor_picture::hex(xor_picture::sequential(k / 10.0)));
    }
    for (std::size_t b = a + 1; b < marks.size(); ++b) {
      EXPECT_NE(xor_picture::hex(marks[a]), xor_picture::hex(marks[b]));
    }
  }
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  xor_picture::Rgb at(int x, int y) const {
    const unsigned char* p =
        rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                         3;
    return {p[0], p[1], p[2]};
  }
};

Decoded decoded(const std::string& png) {
  Decoded d;
  int channels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                            static_cast<int>(png.size()), &d.width, &d.height, &channels, 3);
  if (pixels != nullptr) {
    d.rgb.assign(pixels, pixels + static_cast<std::size_t>(d.width) * d.height * 3);
    stbi_image_free(pixels);
  }
  return d;
}

std::string from_base64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t v = digits.find(c);
    if (v == std::string::npos) {
      break;  // the padding
    }
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return bytes;
}

// The PNG a heatmap embeds.
std::string embedded_png(const std::string& svg) {
  const std::string start = "data:image/png;base64,";
  const std::size_t from = svg.find(start);
  if (from == std::string::npos) {
    return {};
  }
  const std::size_t to = svg.find('"', from);
  return from_base64(svg.substr(from + start.size(), to - from - start.size()));
}

// The fill of the vector cell whose tooltip begins with `title`.
std::string fill_of(const std::string& svg, const std::string& title) {
  const std::size_t at = svg.find("<title>" + title);
  const std::size_t fill = svg.rfind("fill=\"", at);
  if (at == std::string::npos || fill == std::string::npos) {
    return "no cell " + title;
  }
  return svg.substr(fill + 6, 7);
}

// The same 2 x 3 grid of all four states drawn every way.
struct Drawn {
  std::string vector_svg;
  Decoded png;
  Decoded embedded;
};

const xor_grid::Range kRates = xor_grid::parse_list("1:2:1", 10);
const xor_grid::Range kBetas = xor_grid::parse_list("1,2,3", 10);

const Drawn& drawn() {
  static const Drawn d = [] {
    Drawn p;
    p.vector_svg = heatmap_of(kRates.values, kBetas.values, kCells, 1000);
    xor_grid::Map map(2, 3);
    xor_grid::Map again(2, 3);
    for (std::uint64_t k = 0; k < kCells.size(); ++k) {
      map.set(k / 3, k % 3, kCells[k]);
      again.set(k / 3, k % 3, kCells[k]);
    }
    p.png = decoded(xor_picture::png(std::move(map).raster(1)).value_or(""));
    const xor_grid::EpochRange epochs = again.epochs();
    const xor_picture::Raster pixels = std::move(again).raster(1);
    const xor_grid::Plan plan = xor_grid::Plan::grid(kRates.values, kBetas.values, 1000);
    p.embedded = decoded(embedded_png(xor_grid::svg({plan, pixels, epochs, 1, 1})));
    return p;
  }();
  return d;
}

class SameColours : public testing::TestWithParam<std::size_t> {};

// A cell is the same colour in the vector heatmap, in the PNG and in the
// raster a heatmap of a big grid embeds.
TEST_P(SameColours, InEveryPictureOfTheGrid) {
  const std::size_t k = GetParam();
  const Drawn& d = drawn();
  const int r = static_cast<int>(k / 3);
  const int b = static_cast<int>(k % 3);
  ASSERT_EQ(d.png.width, 3);
  ASSERT_EQ(d.png.height, 2);
  ASSERT_GT(d.embedded.width, 0) << "no picture embedded";
  const std::string png = xor_picture::hex(d.png.at(b, r));
  EXPECT_EQ(
      fill_of(d.vector_svg, "wsp_ucz " + kRates.values[static_cast<std::size_t>(r)].text +
                                ", beta " + kBetas.values[static_cast<std::size_t>(b)].text + ": "),
      png);
  // The middle of the cell in the embedded picture, however enlarged.
  EXPECT_EQ(xor_picture::hex(d.embedded.at((2 * b + 1) * d.embedded.width / 6,
                                           (2 * r + 1) * d.embedded.height / 4)),
            png);
}

// Cells 0 to 2 are trained (both ends and the middle of the scale), then
// limit, nan and stalled.
INSTANTIATE_TEST_SUITE_P(EveryState, SameColours, testing::Range<std::size_t>(0, 6));

// The table's marks, in cells with room for them, and in the legend.
TEST(Heatmap, MarksCellsAsTheTableDoes) {
  const std::string& svg = drawn().vector_svg;
  for (const char* mark : {">L</text>", ">NaN</text>", ">Z</text>", ">NaN: "}) {
    EXPECT_NE(svg.find(mark), std::string::npos) << mark;
  }
  EXPECT_EQ(svg.find(">N</text>"), std::string::npos);
}

struct Merge {
  const char* name;
  std::uint64_t rows, columns, side;
  std::vector<xor_grid::Cell> cells;
  std::uint64_t rows_per_block, columns_per_block;
  std::vector<xor_picture::Rgb> pixels;  // row by row
};

void PrintTo(const Merge& m, std::ostream* os) { *os << m.name; }

class Merged : public testing::TestWithParam<Merge> {};

TEST_P(Merged, BlocksShowTheirPrevailingState) {
  const Merge& m = GetParam();
  xor_grid::Map map(m.rows, m.columns, m.side);
  for (std::uint64_t k = 0; k < m.cells.size(); ++k) {
    map.set(k / m.columns, k % m.columns, m.cells[k]);
  }
  EXPECT_EQ(map.rows_per_block(), m.rows_per_block);
  EXPECT_EQ(map.columns_per_block(), m.columns_per_block);
  const xor_picture::Raster raster = std::move(map).raster(1);
  std::vector<std::string> got;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width) +
                       static_cast<std::size_t>(x)) *
                      3;
      got.push_back(xor_picture::hex({raster.rgb[at], raster.rgb[at + 1], raster.rgb[at + 2]}));
    }
  }
  std::vector<std::string> want(m.pixels.size());
  std::transform(m.pixels.begin(), m.pixels.end(), want.begin(), xor_picture::hex);
  EXPECT_EQ(got, want);
}

constexpr xor_grid::Cell T10{State::trained, 10};
constexpr xor_grid::Cell T100{State::trained, 100};
constexpr xor_grid::Cell T1000{State::trained, 1000};
constexpr xor_grid::Cell L{State::limit, 1000};
constexpr xor_grid::Cell N{State::nan, 5};
constexpr xor_grid::Cell Z{State::stalled, 1};
const xor_picture::Rgb kLow = xor_picture::sequential(0);
const xor_picture::Rgb kMiddle = xor_picture::sequential(0.5);
const xor_picture::Rgb kHigh = xor_picture::sequential(1);

INSTANTIATE_TEST_SUITE_P(
    Table, Merged,
    testing::Values(Merge{"small enough: a pixel a cell",
                          2,
                          2,
                          2,
                          {T10, L, N, T1000},
                          1,
                          1,
                          {kLow, xor_grid::kLimitColour, xor_grid::kNanColour, kHigh}},
                    // 2 x 2 blocks: three limit to one trained; a tie, which trained
                    // wins; all nan; one of each but two stalled.
                    Merge{"majority and ties",
                          4,
                          4,
                          2,
                          {L, T10, T10, L, L, L, T1000, L, N, N, Z, T10, N, N, Z, N},
                          2,
                          2,
                          {xor_grid::kLimitColour, kMiddle, xor_grid::kNanColour,
                           xor_grid::kStalledColour}},
                    // The trained epochs' geometric mean: 10 and 1000 give 100, half way
                    // up the logarithmic scale from 10 to 1000.
                    Merge{"mean epochs on the log scale",
                          1,
                          6,
                          3,
                          {T10, T1000, T10, T10, T1000, T1000},
                          1,
                          2,
                          {kMiddle, kLow, kHigh}},
                    // 3 x 5 in blocks of 2 x 3: the last row and column of blocks are
                    // short, their cells counted all the same.
                    Merge{"short blocks at the edges",
                          3,
                          5,
                          2,
                          {L, L, L, Z, Z, L, T100, T100, Z, N, N, N, T10, N, N},
                          2,
                          3,
                          {xor_grid::kLimitColour, xor_grid::kStalledColour, xor_grid::kNanColour,
                           xor_grid::kNanColour}}));

TEST(Png, TooLargeARasterIsRefused) {
  const xor_picture::Raster wide(4097, 4096);
  EXPECT_FALSE(xor_picture::png(wide));
}

}  // namespace
