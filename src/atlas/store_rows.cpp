#include "atlas/store_rows.h"

#include <cstdint>

#include "network/digest.h"

namespace xor_atlas {

namespace {

std::uint64_t check_of(const TileKey& key, const unsigned char* cells) {
  xor_net::Digest digest;
  digest.add_word(static_cast<std::uint64_t>(key.limit));
  digest.add_word(static_cast<std::uint64_t>(key.z));
  digest.add_word(key.x);
  digest.add_word(key.y);
  for (std::size_t k = 0; k < kCellBytes; ++k) {
    digest.add_byte(cells[k]);
  }
  return digest.value();
}

}  // namespace

std::string encode_row(const TileKey& key, const Cells& cells) {
  std::string blob(kRowBytes, '\0');
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto v = static_cast<std::uint32_t>(cells[k].epochs) * 4U +
                   static_cast<std::uint32_t>(cells[k].state);
    for (std::size_t b = 0; b < 4; ++b) {
      blob[k * 4 + b] = static_cast<char>((v >> (8 * b)) & 0xFFU);
    }
  }
  const std::uint64_t check = check_of(key, reinterpret_cast<const unsigned char*>(blob.data()));
  for (std::size_t b = 0; b < 8; ++b) {
    blob[kCellBytes + b] = static_cast<char>((check >> (8 * b)) & 0xFFU);
  }
  return blob;
}

std::optional<Cells> decode_row(const TileKey& key, const unsigned char* blob, std::size_t size) {
  if (size != kRowBytes) {
    return std::nullopt;
  }
  std::uint64_t check = 0;
  for (std::size_t b = 0; b < 8; ++b) {
    check |= static_cast<std::uint64_t>(blob[kCellBytes + b]) << (8 * b);
  }
  if (check != check_of(key, blob)) {
    return std::nullopt;
  }
  Cells cells(kCells);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      v |= static_cast<std::uint32_t>(blob[k * 4 + b]) << (8 * b);
    }
    const auto state = static_cast<xor_grid::State>(v & 3U);
    const auto epochs = static_cast<std::int64_t>(v >> 2);
    if (epochs < 1 || epochs > key.limit ||
        (state == xor_grid::State::limit && epochs != key.limit)) {
      return std::nullopt;
    }
    cells[k] = {state, epochs};
  }
  return cells;
}

}  // namespace xor_atlas
