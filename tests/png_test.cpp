#include "picture/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid/map.h"
#include "picture/colour.h"

#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#ifndef __clang_analyzer__
#define STB_IMAGE_IMPLEMENTATION
#endif
#include <stb_image.h>

namespace {

using xor_grid::State;

// Two rows of three cells, one of each kind and both ends of the scale.
const std::vector<xor_grid::Cell> kCells = {{State::trained, 10},  {State::trained, 1000},
                                            {State::trained, 100}, {State::limit, 1000},
                                            {State::nan, 3},       {State::stalled, 1}};

TEST(Png, DecodesToTheMapsSizeAndColours) {
  xor_grid::Map map(2, 3);
  for (std::uint64_t k = 0; k < kCells.size(); ++k) {
    // The index counts cells row by row, so in this grid k = 4 is the second cell of the second
    // row.
    map.set({k, kCells[k]});
  }
  constexpr std::size_t kScale = 4;
  const std::optional<std::string> bytes = xor_picture::png(map.raster(static_cast<int>(kScale)));
  ASSERT_TRUE(bytes);
  int width = 0;
  int height = 0;
  int channels = 0;
  // The last argument asks for three channels whatever the file stores, so the pixel offsets below
  // can count on three bytes each.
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
      // Each cell covers kScale by kScale pixels. With a scale of 4 the pixel x = 9, y = 5 falls
      // in column 2 of row 1, which is entry 1 * 3 + 2 = 5, the stalled cell.
      const xor_picture::Rgb want = expected[(y / kScale) * 3 + x / kScale];
      const unsigned char* p = pixels + (y * w + x) * 3;
      EXPECT_EQ(p[0], want.r) << x << "," << y;
      EXPECT_EQ(p[1], want.g) << x << "," << y;
      EXPECT_EQ(p[2], want.b) << x << "," << y;
    }
  }
  // The decoder allocated the pixels and its own function must free them. The checks in the loop
  // do not leave the test when they fail, so this line is still reached.
  stbi_image_free(pixels);
}

TEST(Png, StateColoursDifferFromEachOtherAndTheScale) {
  const std::vector<xor_picture::Rgb> marks = {xor_grid::kLimitColour, xor_grid::kNanColour,
                                               xor_grid::kStalledColour};
  for (std::size_t a = 0; a < marks.size(); ++a) {
    for (int k = 0; k <= 10; ++k) {
      // The scale is sampled at eleven points, 0 to 1 in steps of a tenth. Comparing the hex texts
      // makes a failure readable.
      EXPECT_NE(xor_picture::hex(marks[a]), xor_picture::hex(xor_picture::sequential(k / 10.0)));
    }
    // Starting at a + 1 compares each two marks once and never a mark with itself.
    for (std::size_t b = a + 1; b < marks.size(); ++b) {
      EXPECT_NE(xor_picture::hex(marks[a]), xor_picture::hex(marks[b]));
    }
  }
}

TEST(Png, TooLargeARasterIsRefused) {
  // One column more than 4096 x 4096, which makes 16781312 pixels. The refusal comes back as an
  // empty optional.
  const xor_picture::Raster wide(4097, 4096);
  EXPECT_FALSE(xor_picture::png(wide));
}

}  // namespace
