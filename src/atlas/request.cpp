#include "atlas/request.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace xor_atlas {

namespace {

// The characters HTTP allows in a token, used for both methods and header names. The cast matters:
// isalnum on a negative char is undefined.
bool is_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// The request line "GET /path HTTP/1.1"; sets the head's status when it is
// refused.
void read_request_line(std::string_view line, Head& head, bool& http10) {
  const std::size_t first = line.find(' ');
  // When there is no first space, `second` becomes npos too, so the one test of `second` below
  // covers both.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two spaces, the first not at the start: "GET /a b HTTP/1.1" has three and gets 400.
  if (first == 0 || second == std::string_view::npos ||
      line.find(' ', second + 1) != std::string_view::npos) {
    head.status = 400;
    return;
  }
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  const bool malformed = !std::all_of(method.begin(), method.end(), is_token_char) ||
                         target.empty() || target.front() != '/';
  // The version is judged before the rest, so "HTTP/2.0" gets 505 even with a bad method, while
  // "http/1.1" gets 400 because the prefix must match in case.
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    head.status = version.substr(0, 5) == "HTTP/" ? 505 : 400;
  } else if (malformed) {
    head.status = 400;
  } else if (method != "GET") {
    head.status = 405;
  } else if (target.size() > kMaxTarget) {
    head.status = 414;
  }
  http10 = version == "HTTP/1.0";
  head.target = std::string(target);
}

// One header line; false when it is malformed or asks for what is not done.
bool read_header(std::string_view line, Head& head, bool http10) {
  const std::size_t colon = line.find(':');
  // An empty name is refused. So is a line folded from the one above, or a space before the colon,
  // since a space is not a token character.
  if (colon == 0 || colon == std::string_view::npos) {
    return false;
  }
  const std::string_view name = line.substr(0, colon);
  if (!std::all_of(name.begin(), name.end(), is_token_char)) {
    return false;
  }
  const std::string_view value = trimmed(line.substr(colon + 1));
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // Control characters are refused except tab; bytes from 0x80 up pass.
    if ((u < 0x20 && c != '\t') || u == 0x7f) {
      return false;
    }
  }
  const std::string key = lower(name);
  // A body would be left in the connection's buffer and read as the next request, so whatever
  // announces one is refused. The comparison is of text: "0" passes, "00" does not.
  if (key == "transfer-encoding" || (key == "content-length" && value != "0")) {
    return false;  // a GET carries no body
  }
  if (key == "connection") {
    const std::string v = lower(value);
    // HTTP/1.1 keeps the connection unless told "close"; HTTP/1.0 must also say "keep-alive". Both
    // are looked for anywhere in the value, in any case, so a list such as "Keep-Alive, TE" works.
    head.keep_alive = v.find("close") == std::string::npos &&
                      (!http10 || v.find("keep-alive") != std::string::npos);
  }
  return true;
}

}  // namespace

// The text must be one head exactly, with nothing after its empty line; the caller cuts off
// whatever follows.
Head parse_head(std::string_view text) {
  Head head;
  if (text.size() > kMaxHead) {
    head.status = 431;
    return head;
  }
  if (text.size() < 4 || text.substr(text.size() - 4) != "\r\n\r\n") {
    head.status = 400;
    return head;
  }
  // Only the empty line's CR LF goes, so each remaining line still ends in its own. That is why
  // the find in the loop always succeeds and `end + 2` never passes the end.
  text.remove_suffix(2);
  std::size_t count = 0;
  bool http10 = false;
  bool first = true;
  bool saw_connection = false;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    // The length 3 is given because the literal holds a NUL, at which a plain C string would stop.
    // The line was cut at the first CR LF, so a CR or LF found here stands alone.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
      head.status = 400;
      return head;
    }
    if (first) {
      read_request_line(line, head, http10);
      if (head.status != 0) {
        head.keep_alive = false;
        return head;
      }
      first = false;
      continue;
    }
    // The request line is not counted: 64 headers pass and the 65th gets 431.
    if (++count > kMaxHeaders) {
      head.status = 431;
    } else if (!read_header(line, head, http10)) {
      head.status = 400;
    }
    if (head.status != 0) {
      head.keep_alive = false;
      return head;
    }
    // read_header has already made sure of the colon. The fact is kept for HTTP/1.0, whose default
    // can be settled only when all headers are read.
    saw_connection = saw_connection || lower(line.substr(0, line.find(':'))) == "connection";
  }
  // HTTP/1.0 closes by default; without this the `true` that Head starts with would stand.
  if (http10 && !saw_connection) {
    head.keep_alive = false;
  }
  return head;
}

int refusal_before_end(std::string_view text) {
  // A method is a token: NUL bytes, a TLS hello or any other binary start
  // is no request, told at its first byte rather than after the deadline.
  const std::string_view method = text.substr(0, text.find(' '));
  if (!std::all_of(method.begin(), method.end(), is_token_char)) {
    return 400;
  }
  for (std::size_t k = text.find('\n'); k != std::string_view::npos; k = text.find('\n', k + 1)) {
    if (k == 0 || text[k - 1] != '\r') {
      return 400;
    }
  }
  const std::size_t end = text.find("\r\n");
  if (end == std::string_view::npos) {
    return 0;
  }
  const std::string_view line = text.substr(0, end);
  if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
    return 400;
  }
  Head head;
  bool http10 = false;
  read_request_line(line, head, http10);
  return head.status;
}

namespace {

// A whole number written plainly: digits only, no sign, no leading zero, at
// most `most`.
std::optional<std::uint64_t> number(std::string_view s, std::uint64_t most) {
  // Fifteen digits cannot overflow 64 bits, so the sum below needs no check of its own. "0"
  // passes, "007" and the empty string do not, which gives each number a single spelling.
  if (s.empty() || s.size() > 15 || (s.size() > 1 && s.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > most) {
    return std::nullopt;
  }
  return n;
}

// The parts are views into `path`, which must outlive them. "/a/b" gives "a" and "b"; "/a/" gives
// "a" and an empty part.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 1;  // after the leading '/'
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
    // Stops at eleven parts, already more than route accepts, so a path of many slashes costs
    // little.
    if (parts.size() > 10) {
      break;
    }
  }
  return parts;
}

// "LIMIT/Z/X/Y" from parts[first..]: an offered limit, a zoom within the
// depth and a tile within the square.
bool read_tile(const std::vector<std::string_view>& parts, std::size_t first,
               const std::vector<std::int64_t>& limits, TileKey& key) {
  // Four parts from `first` on must exist; the callers see to that. The value stays far below the
  // int64 maximum, so the casts to compare and store it lose nothing.
  const auto limit = number(parts[first], UINT64_MAX >> 12);
  const auto z = number(parts[first + 1], kMaxZoom);
  if (!limit || !z ||
      std::find(limits.begin(), limits.end(), static_cast<std::int64_t>(*limit)) == limits.end()) {
    return false;
  }
  // Zoom z has 2^z tiles along each side: z = 3 gives 0 to 7. The shift relies on z having been
  // checked first.
  const std::uint64_t last = (std::uint64_t{1} << *z) - 1;
  const auto x = number(parts[first + 2], last);
  const auto y = number(parts[first + 3], last);
  if (!x || !y) {
    return false;
  }
  // `key` is written only once everything has passed, so a refusal leaves it as it was.
  key = {static_cast<std::int64_t>(*limit), static_cast<int>(*z), *x, *y};
  return true;
}

// The last part's name and its ending: "12.png" is "12" and "png".
bool cut_ending(std::string_view& part, std::string_view& ending) {
  const std::size_t dot = part.find('.');
  if (dot == std::string_view::npos || part.find('.', dot + 1) != std::string_view::npos) {
    return false;
  }
  ending = part.substr(dot + 1);
  part = part.substr(0, dot);
  return true;
}

Route about_cells(std::vector<std::string_view> parts, const std::vector<std::int64_t>& limits) {
  Route r;
  const std::string_view kind = parts[0];
  std::string_view ending;
  if (!cut_ending(parts.back(), ending)) {
    return r;
  }
  if (parts.size() == 5 && ((kind == "kafelki" && (ending == "png" || ending == "csv")) ||
                            (kind == "szkice" && ending == "png"))) {
    if (!read_tile(parts, 1, limits, r.tile)) {
      r.status = 400;
      return r;
    }
    r.ask = kind == "szkice" ? Ask::tile_sketch : ending == "png" ? Ask::tile_png : Ask::tile_csv;
  } else if ((kind == "punkt" && ending == "json") || (kind == "krzywa" && ending == "svg") ||
             (kind == "powierzchnia" && ending == "svg")) {
    const auto i = parts.size() == 7 ? number(parts[5], kSide - 1) : std::nullopt;
    const auto j = parts.size() == 7 ? number(parts[6], kSide - 1) : std::nullopt;
    if (!i || !j || !read_tile(parts, 1, limits, r.tile)) {
      r.status = 400;
      return r;
    }
    r.i = static_cast<int>(*i);
    r.j = static_cast<int>(*j);
    r.ask = kind == "punkt" ? Ask::point : kind == "krzywa" ? Ask::curve : Ask::surface;
  } else if (kind == "widok" && parts.size() == 7 && ending == "svg") {
    // LIMIT/Z/COLUMN/ROW/COLUMNS/ROWS: read as a tile at (0, 0), then the cells.
    std::vector<std::string_view> tile{parts[0], parts[1], parts[2], "0", "0"};
    const auto z = number(parts[2], kMaxZoom);
    if (!z || !read_tile(tile, 1, limits, r.tile)) {
      r.status = 400;
      return r;
    }
    const std::uint64_t side = std::uint64_t{kSide} << *z;
    const auto column = number(parts[3], side - 1);
    const auto row = number(parts[4], side - 1);
    const auto columns = number(parts[5], kMaxViewSide);
    const auto rows = number(parts[6], kMaxViewSide);
    if (!column || !row || !columns || !rows || *columns == 0 || *rows == 0 ||
        *columns > side - *column || *rows > side - *row) {
      r.status = 400;
      return r;
    }
    r.view = {*column, *row, *columns, *rows};
    r.ask = Ask::view_svg;
  } else {
    return r;
  }
  r.status = 200;
  return r;
}

}  // namespace

Route route(std::string_view target, const std::vector<std::int64_t>& limits,
            const std::vector<std::string>& pages) {
  Route r;
  // Only plain names, digits and dots between slashes: no query, no escapes,
  // no empty part and no part of dots alone.
  for (const char c : target) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) == 0 && c != '/' && c != '.' && c != '-' && c != '_') {
      r.status = 400;
      return r;
    }
  }
  if (target.empty() || target.front() != '/' || target.find("//") != std::string_view::npos ||
      target.find("/.") != std::string_view::npos || target.find("..") != std::string_view::npos) {
    r.status = 400;
    return r;
  }
  // Pages are looked up before the fixed names, so a page with the same name would win. Route's
  // `ask` is already Ask::page and needs no setting.
  const std::string_view name = target == "/" ? std::string_view("index.html") : target.substr(1);
  if (std::find(pages.begin(), pages.end(), name) != pages.end()) {
    r.status = 200;
    r.page = std::string(name);
    return r;
  }
  if (target == "/zdrowie" || target == "/ustawienia.json" || target == "/liczniki.json") {
    r.status = 200;
    r.ask = target == "/zdrowie"           ? Ask::health
            : target == "/ustawienia.json" ? Ask::settings
                                           : Ask::counts;
    return r;
  }
  const std::vector<std::string_view> parts = split(target);
  // A tile has five parts, a point or a view seven. The lower bound is what lets about_cells read
  // parts 1 to 4 unchecked.
  if (parts.size() >= 5 && parts.size() <= 7) {
    return about_cells(parts, limits);
  }
  return r;
}

}  // namespace xor_atlas
