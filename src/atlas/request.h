// What a browser or a script asks the atlas, read strictly: anything outside
// the few forms it serves is answered with a 4xx at once, and no part of a
// request ever names a file (the pages are a fixed list built in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "atlas/tile.h"

namespace xor_atlas {

// The most a request's head (request line and headers) may take, and its
// path; a browser's are far shorter.
constexpr std::size_t kMaxHead = 8192;
constexpr std::size_t kMaxTarget = 512;
constexpr std::size_t kMaxHeaders = 64;

// A request's head: its status is 0 when it may be served, otherwise the
// 4xx (or 505) to answer with before the connection is closed.
struct Head {
  int status = 0;
  std::string target;
  bool keep_alive = true;
};

// Reads the head up to and including its empty line (CR LF CR LF). Only
// GET, without a body, of HTTP/1.0 or 1.1.
Head parse_head(std::string_view text);

// For a head still arriving: the 400 (or 405, 414, 505) it will surely get,
// as soon as that is seen, so a malformed request line (no version, as
// HTTP/0.9 wrote them) or a bare LF is not left waiting; 0 while it may
// still be served.
int refusal_before_end(std::string_view text);

enum class Ask {
  page,      // one of the built-in files
  health,    // "ok", at once whatever the load
  settings,  // the limits offered, the depth
  counts,    // tiles computed and dropped so far
  tile_png,
  tile_sketch,  // a tile's sketch, drawn as the tile, PNG
  tile_csv,
  point,     // one cell's figures, JSON
  curve,     // its learning curve, SVG
  surface,   // its learned surface, SVG
  view_svg,  // a rectangle of cells at one zoom, as the sweep's heatmap
};

// Cells of a view: columns `column` .. + `columns` - 1 and rows likewise,
// counted over the whole square at the tile's zoom.
struct ViewCells {
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
};
constexpr std::uint64_t kMaxViewSide = 2048;

struct Route {
  int status = 404;  // 200 when it names something served
  Ask ask = Ask::page;
  std::string page;  // for Ask::page: the built-in file's name
  TileKey tile;      // limit and zoom for every ask about cells
  int i = 0;         // a point's row and column within its tile
  int j = 0;
  ViewCells view;
};

// What a target asks for. `limits` are those offered; the pages are the
// names in `pages`.
Route route(std::string_view target, const std::vector<std::int64_t>& limits,
            const std::vector<std::string>& pages);

}  // namespace xor_atlas
