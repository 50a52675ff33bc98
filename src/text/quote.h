// User text as a message may show it: on one line, nothing the terminal
// would take as a command, and not too long to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xor_text {

// Longest part of the text a message shows, in characters shown.
constexpr std::size_t kQuotedLength = 48;

// Quotes `text` in double quotes. Printable ASCII and well-formed UTF-8
// characters ("ćw.svg") are shown as they are; other bytes (controls, C1
// controls, invalid or overlong sequences) as \xHH, a quote or backslash as \"
// or \\, and a text longer than kQuotedLength is cut, ending in "...".
std::string quote(std::string_view text);

// Quotes `text` whole in double quotes, for a command to be typed again, when
// quote() would show every character as it is; quote(text) otherwise.
std::string quote_to_type(std::string_view text);

}  // namespace xor_text
