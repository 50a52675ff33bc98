#include "text/quote.h"

namespace xor_text {

namespace {

// How one byte is shown.
std::string shown(char c) {
  if (c == '"' || c == '\\') {
    return std::string{'\\', c};
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) {
    return std::string(1, c);
  }
  constexpr const char* kHex = "0123456789abcdef";
  return std::string{'\\', 'x', kHex[byte >> 4U], kHex[byte & 0xfU]};
}

}  // namespace

std::string quote(std::string_view text) {
  std::string inside;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::string piece = shown(text[k]);
    if (inside.size() + piece.size() > kQuotedLength) {
      return "\"" + inside + "...\"";
    }
    inside += piece;
  }
  return "\"" + inside + "\"";
}

std::string quote_to_type(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      return quote(text);
    }
  }
  return "\"" + std::string(text) + "\"";
}

}  // namespace xor_text
