// Raster pictures as PNG, by stb_image_write: an encoder kept elsewhere,
// header-only, so the Windows build uses the same one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/output_file.h"
#include "picture/colour.h"

namespace xor_picture {

// Pixels row by row from the top, three bytes (red, green, blue) each.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Raster(int w, int h)
      : width(w), height(h), rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {}
  void set(int x, int y, Rgb c) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           3;
    rgb[at] = c.r;
    rgb[at + 1] = c.g;
    rgb[at + 2] = c.b;
  }
};

// Makes each pixel a block of kx x ky pixels: a raster shown much bigger than
// it is keeps sharp edges even where a reader smooths it.
Raster enlarged(const Raster& raster, int kx, int ky);

// The most pixels a raster may have: its bytes and the encoder's working
// copies stay well within a quarter of a gigabyte.
constexpr std::uint64_t kMaxPixels = 4096ULL * 4096ULL;

// Encodes the PNG file's bytes (to embed as a data URI, say); nothing when the
// encoder fails.
std::optional<std::string> png(const Raster& raster);

// Writes the same to `file`, without a second copy in memory.
bool write_png(const Raster& raster, xor_os::OutputFile& file);

}  // namespace xor_picture
