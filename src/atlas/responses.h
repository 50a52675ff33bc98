// What the atlas's server sends, as bytes: a response with its head, a
// refusal, and the JSON of the page's settings and of the engine's counts.
// No sockets here: server.cpp sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "atlas/engine.h"

namespace xor_atlas {

// A whole response: status line, head and `body`. `cache` is the
// Cache-Control value: what may be kept for a day says so.
std::string response(int status, const std::string& type, const std::string& body, bool keep_alive,
                     const char* cache = "no-store");

// The status line and head of a response whose body, of `size` bytes,
// follows.
std::string response_head(int status, const std::string& type, std::size_t size, bool keep_alive,
                          const char* cache = "no-store");

// A response that refuses, in plain text, and closes the connection.
std::string refusal(int status);

// The page's settings: the limits offered, the first, the depth of zoom and
// the colours of the scale and of each ending.
std::string settings_json(const std::vector<std::int64_t>& limits, std::int64_t first_limit);

// How far the engine has come.
std::string counts_json(const Engine::Counts& c);

}  // namespace xor_atlas
