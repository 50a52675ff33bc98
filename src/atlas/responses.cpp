#include "atlas/responses.h"

#include <string>

#include "atlas/tile.h"
#include "picture/colour.h"
#include "reports/map.h"

namespace xor_atlas {

namespace {

// A status given out elsewhere needs a line here and in in_words, or it goes out with the fallback
// words.
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

// What a refusal's body says: in Polish, as the program's other messages.
const char* in_words(int status) {
  switch (status) {
    case 400:
      return "zle zadanie";
    case 404:
      return "nie ma tu takiej strony";
    case 405:
      return "tylko GET";
    case 408:
      return "zadanie nie doszlo w czasie";
    case 414:
      return "za dluga sciezka";
    case 431:
      return "za duzy naglowek";
    case 500:
      return "blad serwera";
    case 503:
      return "serwer jest zajety, sprobuj za chwile";
    case 505:
      return "tylko HTTP/1.0 i HTTP/1.1";
    default:
      return "blad";
  }
}

}  // namespace

std::string response_head(int status, const std::string& type, std::size_t size, bool keep_alive,
                          const char* cache) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                     "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(size) +
                     "\r\nCache-Control: " + cache +
                     "\r\nX-Content-Type-Options: nosniff\r\nConnection: " +
                     (keep_alive ? "keep-alive" : "close") + "\r\n";
  if (status == 405) {
    head += "Allow: GET\r\n";
  }
  if (status == 503) {
    head += "Retry-After: 1\r\n";  // busy for a moment, not for good
  }
  return head + "\r\n";
}

// Joins head and body in one new string, which suits short bodies; the server sends large ones
// apart from their head.
std::string response(int status, const std::string& type, const std::string& body, bool keep_alive,
                     const char* cache) {
  return response_head(status, type, body.size(), keep_alive, cache) + body;
}

// A 404 has the body "404 nie ma tu takiej strony" and a line end. The head says "close", so the
// caller must close after sending it.
std::string refusal(int status) {
  return response(status, "text/plain; charset=utf-8",
                  std::to_string(status) + " " + in_words(status) + "\n", false);
}

std::string settings_json(const std::vector<std::int64_t>& limits, std::int64_t first_limit) {
  std::string offered;
  for (const std::int64_t l : limits) {
    // The comma goes before each limit but the first; an empty list gives "[]".
    offered += (offered.empty() ? "" : ",") + std::to_string(l);
  }
  // The legend's scale in the tiles' very colours, from 1 to the limit.
  std::string scale;
  // Seventeen colours at even steps, both ends included: k = 0 gives 0, k = 8 gives 0.5 and k = 16
  // gives 1. The divisor is a double, as whole-number division would give 0 for all but the last.
  for (int k = 0; k <= 16; ++k) {
    scale += std::string(k == 0 ? "" : ",") + "\"" +
             xor_picture::hex(xor_picture::sequential(k / 16.0)) + "\"";
  }
  // "limit" occurs twice: at the top it is the first limit, a number; within "stany" it is the
  // colour of cells that reached the limit.
  return "{\"limity\":[" + offered + "],\"limit\":" + std::to_string(first_limit) +
         ",\"glebia\":" + std::to_string(kMaxZoom) + ",\"skala\":[" + scale +
         "],\"stany\":{\"limit\":\"" + xor_picture::hex(xor_grid::kLimitColour) + "\",\"nan\":\"" +
         xor_picture::hex(xor_grid::kNanColour) + "\",\"zastoj\":\"" +
         xor_picture::hex(xor_grid::kStalledColour) + "\"}}\n";
}

std::string counts_json(const Engine::Counts& c) {
  return "{\"policzone\":" + std::to_string(c.computed) +
         ",\"porzucone\":" + std::to_string(c.dropped) +
         ",\"liczy\":" + (c.training ? "true" : "false") +
         ",\"punkty\":" + std::to_string(c.points) +
         ",\"punkty_porzucone\":" + std::to_string(c.points_abandoned) +
         ",\"komorki\":" + std::to_string(c.cells) + ",\"epoki\":" + std::to_string(c.epochs) +
         ",\"sekundy\":" + std::to_string(c.seconds) + "}\n";
}

}  // namespace xor_atlas
