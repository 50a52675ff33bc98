// What the server answers to each request it accepts: the route's answer
// built, within the room large answers share, and sent.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "atlas/render.h"
#include "atlas/responses.h"
#include "atlas/server.h"
#include "reports/heatmap.h"

namespace xor_atlas {

std::shared_ptr<const Cells> Server::tile(int fd, const TileKey& key, bool sketch) {
  const std::unique_ptr<Engine::Wait> wait = engine_.want(key, sketch);
  for (;;) {
    if (std::shared_ptr<const Cells> cells = wait->cells(kTickMs)) {
      return cells;
    }
    if (stop_.load() || (fd >= 0 && client_gone(fd))) {
      return nullptr;
    }
  }
}

std::shared_ptr<const PointAnswers> Server::point(int fd, const PointKey& key) {
  const std::unique_ptr<PointPool::Wait> wait = engine_.points().want(key);
  for (;;) {
    if (std::shared_ptr<const PointAnswers> answers = wait->answers(kTickMs)) {
      return answers;
    }
    if (stop_.load() || client_gone(fd)) {
      return nullptr;
    }
  }
}

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The bytes an answer may take while it is built, counted against
// Limits::answer_bytes until it is built and then at its real size; the
// small ones are not counted, so the page and /zdrowie are never kept
// waiting for room.
std::size_t answer_cost(const Route& r) {
  switch (r.ask) {
    case Ask::tile_csv:
      return std::size_t{kSide} * kSide * 64;  // a row's two shortest values take up to ~40 bytes
    case Ask::tile_png:
    case Ask::tile_sketch:
    case Ask::curve:
    case Ask::surface:
      return kMiB;
    case Ask::view_svg: {
      // A small view's SVG draws each cell (about 160 bytes a cell); a
      // bigger one is a picture, its cells and pixels kept while it is made.
      const auto cells = static_cast<std::size_t>(r.view.columns * r.view.rows);
      return cells * (cells <= xor_grid::kMaxVectorCells ? 192 : 16) + kMiB;
    }
    case Ask::page:
    case Ask::health:
    case Ask::settings:
    case Ask::counts:
    case Ask::point:
      break;
  }
  return 0;
}

}  // namespace

bool Server::answer(int fd, Slot& slot, const Head& head, bool& keep_alive) {
  if (head.status != 0) {
    (void)send_all(fd, refusal(head.status), &slot);
    return false;
  }
  const Route r = route(head.target, offer_.limits, page_names_);
  if (r.status != 200) {
    keep_alive = false;
    (void)send_all(fd, refusal(r.status), &slot);
    return false;
  }
  Room room{answer_cost(r), r.ask == Ask::view_svg};
  if (room.bytes > 0 && !take_room(fd, slot, room)) {
    return false;
  }
  const Built b = build(fd, r);
  if (room.bytes > 0) {
    resize_room(room, b.body().size());
  }
  const bool sent = b.status == 200 ? send_response(fd, slot, b.type, b.body(), keep_alive, b.cache)
                                    : (send_all(fd, refusal(b.status), &slot), false);
  if (room.bytes > 0) {
    give_room(room);
  }
  return sent;
}

Server::Built Server::build(int fd, const Route& r) {
  const char* kept = "public, max-age=86400";
  const char* svg = "image/svg+xml";
  Built b;
  switch (r.ask) {
    case Ask::page: {
      const auto p = std::find_if(pages_.begin(), pages_.end(),
                                  [&r](const Page& page) { return page.name == r.page; });
      if (p == pages_.end()) {
        b.status = 404;
        return b;
      }
      b.type = p->type.c_str();
      b.page = &p->body;
      return b;
    }
    case Ask::health:
      b.type = "text/plain; charset=utf-8";
      b.own = "ok\n";
      return b;
    case Ask::settings:
      b.type = "application/json";
      b.own = settings_json(offer_.limits, offer_.first_limit);
      return b;
    case Ask::counts:
      b.type = "application/json";
      b.own = counts_json(engine_.counts());
      return b;
    case Ask::point:
    case Ask::curve:
    case Ask::surface: {
      const std::shared_ptr<const PointAnswers> a = point(fd, {r.tile, r.i, r.j});
      b.status = a ? 200 : 503;
      b.type = r.ask == Ask::point ? "application/json" : svg;
      b.own = !a ? "" : r.ask == Ask::point ? a->json : r.ask == Ask::curve ? a->curve : a->surface;
      b.cache = kept;
      return b;
    }
    case Ask::view_svg: {
      std::optional<std::string> text = view_svg(
          r.tile.limit, r.tile.z, r.view, [this, fd](const TileKey& k) { return tile(fd, k); });
      b.status = text ? 200 : 503;
      b.type = svg;
      b.own = text ? std::move(*text) : std::string();
      return b;
    }
    case Ask::tile_png:
    case Ask::tile_sketch:
    case Ask::tile_csv:
      break;
  }
  const std::shared_ptr<const Cells> cells = tile(fd, r.tile, r.ask == Ask::tile_sketch);
  b.cache = kept;
  if (!cells) {
    b.status = 503;
  } else if (r.ask == Ask::tile_csv) {
    b.type = "text/csv; charset=utf-8";
    b.own = tile_csv(r.tile, *cells);
  } else {
    // A sketch waited for may come as the whole tile, when that is there.
    std::optional<std::string> png =
        tile_png(r.tile, cells->size() == kCells ? *cells : sketch_enlarged(*cells));
    b.status = png ? 200 : 500;
    b.type = "image/png";
    b.own = png ? std::move(*png) : std::string();
  }
  return b;
}

}  // namespace xor_atlas
