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

namespace {

// The bytes an answer may take while it is built and sent, counted against
// Limits::answer_bytes; the small ones are not counted, so the page and
// /zdrowie are never kept waiting for room.
std::size_t answer_cost(const Route& r) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  switch (r.ask) {
    case Ask::tile_csv:
      return std::size_t{kSide} * kSide * 64;  // a row's two shortest values take up to ~40 bytes
    case Ask::tile_png:
    case Ask::tile_sketch:
    case Ask::curve:
    case Ask::surface:
      return kMiB;
    case Ask::view_svg:
      // Each cell's text in the SVG and its place in the sweep's pictures.
      return static_cast<std::size_t>(r.view.columns * r.view.rows) * 16 + kMiB;
    default:
      return 0;
  }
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
  const std::size_t cost = answer_cost(r);
  if (cost > 0 && !take_room(fd, slot, cost)) {
    return false;
  }
  const bool sent = reply(fd, slot, r, keep_alive);
  if (cost > 0) {
    give_room(cost);
  }
  return sent;
}

bool Server::reply(int fd, Slot& slot, const Route& r, bool keep_alive) {
  const char* kept = "public, max-age=86400";
  const char* svg = "image/svg+xml";
  switch (r.ask) {
    case Ask::page: {
      const auto p = std::find_if(pages_.begin(), pages_.end(),
                                  [&r](const Page& page) { return page.name == r.page; });
      return p != pages_.end() && send_response(fd, slot, p->type.c_str(), p->body, keep_alive);
    }
    case Ask::health:
      return send_response(fd, slot, "text/plain; charset=utf-8", "ok\n", keep_alive);
    case Ask::settings:
      return send_response(fd, slot, "application/json",
                           settings_json(offer_.limits, offer_.first_limit), keep_alive);
    case Ask::counts:
      return send_response(fd, slot, "application/json", counts_json(engine_.counts()), keep_alive);
    case Ask::point:
      return send_response(fd, slot, "application/json", point_json(r.tile, r.i, r.j), keep_alive,
                           kept);
    case Ask::curve:
      return send_response(fd, slot, svg, point_curve(r.tile, r.i, r.j), keep_alive, kept);
    case Ask::surface:
      return send_response(fd, slot, svg, point_surface(r.tile, r.i, r.j), keep_alive, kept);
    case Ask::view_svg: {
      const std::optional<std::string> text = view_svg(
          r.tile.limit, r.tile.z, r.view, [this, fd](const TileKey& k) { return tile(fd, k); });
      return text ? send_response(fd, slot, svg, *text, keep_alive)
                  : (send_all(fd, refusal(503), &slot), false);
    }
    case Ask::tile_png:
    case Ask::tile_sketch:
    case Ask::tile_csv: {
      const std::shared_ptr<const Cells> cells = tile(fd, r.tile, r.ask == Ask::tile_sketch);
      if (!cells) {
        (void)send_all(fd, refusal(503), &slot);
        return false;
      }
      if (r.ask == Ask::tile_csv) {
        return send_response(fd, slot, "text/csv; charset=utf-8", tile_csv(r.tile, *cells),
                             keep_alive, kept);
      }
      // A sketch waited for may come as the whole tile, when that is there.
      const std::optional<std::string> png =
          tile_png(r.tile, cells->size() == kCells ? *cells : sketch_enlarged(*cells));
      return png ? send_response(fd, slot, "image/png", *png, keep_alive, kept)
                 : (send_all(fd, refusal(500), &slot), false);
    }
  }
  return false;
}

}  // namespace xor_atlas
