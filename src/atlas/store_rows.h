// A stored tile's row: each cell as four bytes, little-endian, its epochs
// times four plus its state (a limit of at most 2^29 epochs fits), then
// eight bytes that check the row: FNV-1a of its key and cells, so that a
// flipped bit, or a row under another key, is seen as damage.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "atlas/tile.h"

namespace xor_atlas {

constexpr std::size_t kCellBytes = static_cast<std::size_t>(kCells) * 4;
constexpr std::size_t kRowBytes = kCellBytes + 8;

std::string encode_row(const TileKey& key, const Cells& cells);

// The cells of a row, `blob` of `size` bytes, or nothing when it is damaged: its
// check differs, or a cell could not be: epochs above the limit or none,
// or the state `limit` at another epoch than the limit.
std::optional<Cells> decode_row(const TileKey& key, const unsigned char* blob, std::size_t size);

}  // namespace xor_atlas
