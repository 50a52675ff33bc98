#include "text/quote.h"

#include "text/number.h"

namespace xor_text {

namespace {

std::string escaped(unsigned char byte) { return "\\x" + hex(byte, 2); }

// The length of the well-formed UTF-8 character of two to four bytes at
// `at`, or 0. Overlong forms, surrogates, code points past U+10FFFF and the
// C1 controls U+0080..U+009F (a terminal may act on them) are not taken.
std::size_t character_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || at + length > text.size()) {
    return 0;
  }
  std::uint32_t code = lead & (0x7fU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xc0U) != 0x80) {
      return 0;
    }
    code = (code << 6U) | (byte(k) & 0x3fU);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0xa0, 0x800, 0x10000};
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  return code < kLeast[length] || surrogate || code > 0x10ffff ? 0 : length;
}

// The piece of `text` at `at` as shown, and how many bytes it takes.
struct Piece {
  std::string shown;
  std::size_t bytes;
  bool as_is;  // shown as it is written
};

Piece piece_at(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c == '"' || c == '\\') {
    return {std::string{'\\', c}, 1, false};
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) {
    return {std::string(1, c), 1, true};
  }
  if (const std::size_t length = character_at(text, at)) {
    return {std::string(text.substr(at, length)), length, true};
  }
  return {escaped(byte), 1, false};
}

}  // namespace

std::string quote(std::string_view text) {
  std::string inside;
  std::size_t width = 0;  // characters shown
  for (std::size_t k = 0; k < text.size();) {
    const Piece piece = piece_at(text, k);
    const std::size_t piece_width = piece.as_is ? 1 : piece.shown.size();
    if (width + piece_width > kQuotedLength) {
      return "\"" + inside + "...\"";
    }
    inside += piece.shown;
    width += piece_width;
    k += piece.bytes;
  }
  return "\"" + inside + "\"";
}

std::string quote_to_type(std::string_view text) {
  for (std::size_t k = 0; k < text.size();) {
    const Piece piece = piece_at(text, k);
    if (!piece.as_is) {
      return quote(text);
    }
    k += piece.bytes;
  }
  return "\"" + std::string(text) + "\"";
}

}  // namespace xor_text
