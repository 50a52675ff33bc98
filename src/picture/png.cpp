/*
 * Encodes a Raster as PNG, into memory or into an output file. Both ways fill a Sink with one
 * destination and share encode(), which checks the size and lets stb pass the bytes to take().
 * enlarged() stands apart and only prepares a bigger raster.
 */
#include "picture/png.h"

#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
// The encoder is not ours to analyse; clang-tidy sees only its interface.
#ifndef __clang_analyzer__
#define STB_IMAGE_WRITE_IMPLEMENTATION
#endif
#include <stb_image_write.h>

#include <algorithm>

namespace xor_picture {

namespace {

struct Sink {
  std::string* text = nullptr;
  xor_os::OutputFile* file = nullptr;
  // The callback cannot return a failure to stb, so it is kept here for encode() to read
  // afterwards.
  bool ok = true;
};

// stb hands over the whole encoded file in one call.
void take(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  const std::string_view bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
  if (sink->text != nullptr) {
    sink->text->append(bytes);
  } else {
    sink->ok = sink->ok && sink->file->write(bytes);
  }
}

bool encode(const Raster& raster, Sink& sink) {
  // Signs are checked before the casts, and the product is taken in 64 bits, where it cannot
  // overflow. 4096 x 4096 still passes.
  if (raster.width <= 0 || raster.height <= 0 ||
      static_cast<std::uint64_t>(raster.width) * static_cast<std::uint64_t>(raster.height) >
          kMaxPixels) {
    return false;
  }
  return stbi_write_png_to_func(take, &sink, raster.width, raster.height, 3, raster.rgb.data(),
                                raster.width * 3) != 0 &&
         sink.ok;
}

}  // namespace

// Both factors must be at least 1.
Raster enlarged(const Raster& raster, int kx, int ky) {
  Raster big(raster.width * kx, raster.height * ky);
  const auto row = static_cast<std::size_t>(big.width) * 3;
  for (int y = 0; y < raster.height; ++y) {
    std::uint8_t* first = big.rgb.data() + static_cast<std::size_t>(y * ky) * row;
    for (int x = 0; x < big.width; ++x) {
      // Whole division repeats each source pixel: with kx = 3, columns 0 to 2 read pixel 0 and
      // column 3 reads pixel 1.
      const std::uint8_t* from = raster.rgb.data() + (static_cast<std::size_t>(y) *
                                                          static_cast<std::size_t>(raster.width) +
                                                      static_cast<std::size_t>(x / kx)) *
                                                         3;
      std::copy(from, from + 3, first + static_cast<std::size_t>(x) * 3);
    }
    // The block's other ky - 1 rows are copies of the first.
    for (int k = 1; k < ky; ++k) {
      std::copy(first, first + row, first + static_cast<std::size_t>(k) * row);
    }
  }
  return big;
}

std::optional<std::string> png(const Raster& raster) {
  std::string bytes;
  Sink sink;
  sink.text = &bytes;
  if (!encode(raster, sink)) {
    return std::nullopt;
  }
  return bytes;
}

bool write_png(const Raster& raster, xor_os::OutputFile& file) {
  Sink sink;
  sink.file = &file;
  return encode(raster, sink);
}

}  // namespace xor_picture
