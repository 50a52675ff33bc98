// Any bytes at all as the head of a request to the atlas, and whatever
// target it names routed: never a crash, never a page outside the built-in
// list, never a tile outside the square or a limit not offered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "atlas/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::int64_t> limits = {1000, 10000, 100000};
  static const std::vector<std::string> pages = {"index.html", "atlas.js", "leaflet/leaflet.js"};
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const xor_atlas::Head head = xor_atlas::parse_head(bytes);
  if (head.status != 0 && head.status != 400 && head.status != 405 && head.status != 414 &&
      head.status != 431 && head.status != 505) {
    std::abort();
  }
  if (head.status == 0 && (head.target.empty() || head.target.size() > xor_atlas::kMaxTarget)) {
    std::abort();
  }
  // What is refused before its head ends (at its first byte, say) is never
  // a head that would have been accepted whole.
  if (head.status == 0) {
    for (std::size_t end = 0; end != std::string_view::npos; end = bytes.find('\n', end + 1)) {
      if (xor_atlas::refusal_before_end(bytes.substr(0, end)) != 0) {
        std::abort();
      }
    }
    if (xor_atlas::refusal_before_end(bytes) != 0) {
      std::abort();
    }
  }
  // The target alone too, as if it had come in a well-formed head.
  for (const std::string_view target : {std::string_view(head.target), bytes}) {
    const xor_atlas::Route r = xor_atlas::route(target, limits, pages);
    if (r.status != 200) {
      continue;
    }
    if (target.find("..") != std::string_view::npos || target.find('%') != std::string_view::npos) {
      std::abort();
    }
    if (r.ask == xor_atlas::Ask::page) {
      bool listed = false;
      for (const std::string& p : pages) {
        listed = listed || p == r.page;
      }
      if (!listed) {
        std::abort();
      }
      continue;
    }
    if (r.ask == xor_atlas::Ask::health || r.ask == xor_atlas::Ask::settings ||
        r.ask == xor_atlas::Ask::counts) {
      continue;
    }
    const xor_atlas::TileKey& t = r.tile;
    const bool offered = t.limit == 1000 || t.limit == 10000 || t.limit == 100000;
    if (!offered || t.z < 0 || t.z > xor_atlas::kMaxZoom || (t.x >> t.z) != 0 ||
        (t.y >> t.z) != 0 || r.i < 0 || r.i >= xor_atlas::kSide || r.j < 0 ||
        r.j >= xor_atlas::kSide) {
      std::abort();
    }
  }
  return 0;
}
