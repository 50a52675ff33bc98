// User text as a message may show it: on one line, nothing the terminal
// would take as a command, and not too long to read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xor_text {

// Longest part of the text a message shows, in characters shown.
constexpr std::size_t kQuotedLength = 48;

// `text` in double quotes. Bytes outside printable ASCII are shown as \xHH,
// a quote or backslash in it as \" or \\, and a text longer than
// kQuotedLength is cut, ending in "...".
std::string quote(std::string_view text);

// `text` whole in double quotes, for a command to be typed again, when it is
// printable ASCII with no quote or backslash; quote(text) otherwise.
std::string quote_to_type(std::string_view text);

}  // namespace xor_text
