#include "picture/svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace xor_picture {

std::string escape(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&apos;";
        break;
      default:
        // Control characters other than tab and line breaks are not allowed
        // in XML at all, not even escaped.
        s += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
    }
  }
  return s;
}

std::string number(double v) {
  // Rounded to a tenth first, so that -0.04 is written as 0.0 and not -0.0.
  // Adding 0 turns -0 into 0.
  const double tenth = std::round(v * 10) / 10 + 0.0;
  std::array<char, 400> text{};
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), tenth, std::chars_format::fixed, 1);
  std::string s(text.data(), end.ptr);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) {
    s.resize(s.size() - 2);
  }
  return s;
}

namespace {

void append_base64(std::string& out, std::string_view bytes) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t v =
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
        static_cast<unsigned char>(bytes[at + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left == 2) {
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    }
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// The place and size of a rectangle or an image, as attributes.
std::string box(double x, double y, double w, double h) {
  return "x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" +
         number(h) + "\"";
}

}  // namespace

std::string base64(std::string_view bytes) {
  std::string s;
  append_base64(s, bytes);
  return s;
}

double text_width(std::string_view text, double font_size) {
  // A character is as many bytes as it has, less its continuation bytes
  // (10xxxxxx).
  const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  // Digits are 0.64 em wide in DejaVu Sans, a little less in most others.
  return static_cast<double>(characters) * font_size * 0.64;
}

Svg::Svg(double width, double height) : s_("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
  s_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
        number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
        "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  rect(0, 0, width, height, "#ffffff");
}

void Svg::rect(double x, double y, double w, double h, std::string_view fill,
               std::string_view extra) {
  s_ += "<rect " + box(x, y, w, h) + " fill=\"";
  s_ += fill;
  s_ += "\"";
  s_ += extra;
  s_ += "/>\n";
}

void Svg::rect_titled(double x, double y, double w, double h, std::string_view fill,
                      std::string_view title) {
  s_ += "<rect " + box(x, y, w, h) + " fill=\"";
  s_ += fill;
  s_ += "\"><title>" + escape(title) + "</title></rect>\n";
}

void Svg::line(Point from, Point to, std::string_view stroke, std::string_view extra) {
  s_ += "<line x1=\"" + number(from.x) + "\" y1=\"" + number(from.y) + "\" x2=\"" + number(to.x) +
        "\" y2=\"" + number(to.y) + "\" stroke=\"";
  s_ += stroke;
  s_ += "\"";
  s_ += extra;
  s_ += "/>\n";
}

void Svg::polyline(const std::vector<Point>& points, std::string_view stroke, double width,
                   std::string_view extra) {
  if (points.empty()) {
    return;
  }
  s_ += "<polyline fill=\"none\" stroke-linejoin=\"round\" stroke=\"";
  s_ += stroke;
  s_ += "\" stroke-width=\"" + number(width) + "\"";
  s_ += extra;
  s_ += " points=\"";
  std::string last;
  for (const Point& p : points) {
    std::string xy = number(p.x) + "," + number(p.y);
    // A point on top of the one before adds nothing but bytes.
    if (xy != last) {
      s_ += xy;
      s_ += ' ';
      last = std::move(xy);
    }
  }
  s_.back() = '"';
  s_ += "/>\n";
}

void Svg::circle(Point centre, double r, std::string_view fill, std::string_view extra) {
  s_ += "<circle cx=\"" + number(centre.x) + "\" cy=\"" + number(centre.y) + "\" r=\"" + number(r) +
        "\" fill=\"";
  s_ += fill;
  s_ += "\"";
  s_ += extra;
  s_ += "/>\n";
}

void Svg::path(std::string_view d, std::string_view extra) {
  s_ += "<path d=\"";
  s_ += d;
  s_ += "\"";
  s_ += extra;
  s_ += "/>\n";
}

void Svg::text(double x, double y, std::string_view content, Anchor anchor, std::string_view extra,
               double rotate) {
  constexpr std::array<const char*, 3> kAnchors = {"", " text-anchor=\"middle\"",
                                                   " text-anchor=\"end\""};
  s_ += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"";
  s_ += kAnchors.at(static_cast<std::size_t>(anchor));
  if (rotate != 0) {
    s_ += " transform=\"rotate(" + number(rotate) + " " + number(x) + " " + number(y) + ")\"";
  }
  s_ += extra;
  s_ += ">" + escape(content) + "</text>\n";
}

void Svg::group(std::string_view extra) {
  s_ += "<g";
  s_ += extra;
  s_ += ">\n";
}

void Svg::end_group() { s_ += "</g>\n"; }

void Svg::defs(std::string_view markup) {
  s_ += "<defs>";
  s_ += markup;
  s_ += "</defs>\n";
}

void Svg::image(double x, double y, double w, double h, std::string_view png,
                std::string_view extra, bool sharp) {
  s_ += "<image " + box(x, y, w, h) + " preserveAspectRatio=\"none\"";
  if (sharp) {
    // optimizeSpeed for SVG 1.1 readers, pixelated for CSS ones.
    s_ += " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";
  }
  s_ += extra;
  s_ += " href=\"data:image/png;base64,";
  append_base64(s_, png);
  s_ += "\"/>\n";
}

std::string Svg::unique_id(std::string_view stem) {
  return std::string(stem) + std::to_string(++ids_);
}

std::string Svg::finish() {
  s_ += "</svg>\n";
  return std::move(s_);
}

LinearScale::LinearScale(double low, double high, double from, double to)
    : low_(low), high_(high), from_(from), to_(to) {}

double LinearScale::operator()(double v) const {
  if (high_ == low_) {
    return (from_ + to_) / 2;
  }
  return from_ + (v - low_) / (high_ - low_) * (to_ - from_);
}

LogScale::LogScale(double low, double high, double from, double to)
    : decades_(std::log10(low), std::log10(high), from, to) {}

double LogScale::operator()(double v) const { return decades_(std::log10(v)); }

namespace {

std::string grouped(std::string digits) {
  if (digits.size() < 5) {
    return digits;
  }
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(digits.begin() + at, ' ');
  }
  return digits;
}

double power_of_ten(int e) { return std::pow(10.0, e); }

}  // namespace

std::string round_label(int m, int e) {
  if (m == 0) {
    return "0";
  }
  const bool negative = m < 0;
  std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(m) : m);
  std::string s;
  if (e >= 0) {
    s = grouped(digits + std::string(static_cast<std::size_t>(e), '0'));
  } else if (e >= -4) {
    const auto decimals = static_cast<std::size_t>(-e);
    if (digits.size() <= decimals) {
      digits.insert(0, decimals - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - decimals, ".");
    while (digits.back() == '0') {
      digits.pop_back();
    }
    if (digits.back() == '.') {
      digits.pop_back();
    }
    s = digits;
  } else {
    s = digits + "e" + std::to_string(e);
  }
  return negative ? "-" + s : s;
}

std::string power_label(int m, int e) {
  constexpr std::array<const char*, 10> kSuperscripts = {"⁰", "¹", "²", "³", "⁴",
                                                         "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string exponent;
  for (const char digit : std::to_string(e < 0 ? -static_cast<std::int64_t>(e) : e)) {
    exponent += kSuperscripts.at(static_cast<std::size_t>(digit - '0'));
  }
  return (m == 1 ? "" : std::to_string(m) + "·") + "10" + (e < 0 ? "⁻" : "") + exponent;
}

std::string whole_number(std::int64_t n) {
  const std::string digits =
      std::to_string(n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
  return (n < 0 ? "-" : "") + grouped(digits);
}

std::vector<Tick> linear_ticks(double low, double high, int most) {
  if (!(high > low) || most < 1) {
    return {Tick{low, round_label(static_cast<int>(std::lround(low)), 0)}};
  }
  const int top = static_cast<int>(std::floor(std::log10(high - low)));
  for (int e = top - 2; e <= top + 1; ++e) {
    for (const int m : {1, 2, 5}) {
      const double step = m * power_of_ten(e);
      const double first = std::ceil(low / step);
      const double last = std::floor(high / step);
      if (last - first + 1 > most) {
        continue;
      }
      std::vector<Tick> ticks;
      for (auto k = static_cast<std::int64_t>(first); k <= static_cast<std::int64_t>(last); ++k) {
        ticks.push_back({static_cast<double>(k) * step, round_label(static_cast<int>(k * m), e)});
      }
      return ticks;
    }
  }
  return {Tick{low, ""}};
}

std::vector<Tick> log_ticks(double low, double high, int most) {
  const int first = static_cast<int>(std::floor(std::log10(low)));
  const int last = static_cast<int>(std::ceil(std::log10(high)));
  // A hair of room, so that a bound that is itself a power of ten counts.
  const double from = low * (1 - 1e-9);
  const double to = high * (1 + 1e-9);
  int decades = 0;
  for (int e = first; e <= last; ++e) {
    decades += power_of_ten(e) >= from && power_of_ten(e) <= to ? 1 : 0;
  }
  const bool with_twos_and_fives = 3 * decades <= most;
  const int every = std::max(1, (decades + most - 1) / std::max(1, most));
  std::vector<Tick> ticks;
  std::vector<std::array<int, 2>> names;  // m and e of each tick, 0 0 when unnamed
  for (int e = first; e <= last; ++e) {
    for (int m = 1; m <= 9; ++m) {
      const double v = m * power_of_ten(e);
      if (v < from || v > to) {
        continue;
      }
      const bool named =
          m == 1 ? ((e % every) + every) % every == 0 : with_twos_and_fives && (m == 2 || m == 5);
      ticks.push_back({v, ""});
      names.push_back({named ? m : 0, e});
    }
  }
  const bool powers = std::any_of(names.begin(), names.end(), [](const std::array<int, 2>& n) {
    return n[0] != 0 && n[1] < -4;
  });
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    if (names[k][0] != 0) {
      ticks[k].label =
          powers ? power_label(names[k][0], names[k][1]) : round_label(names[k][0], names[k][1]);
    }
  }
  return ticks;
}

namespace {

constexpr const char* kGridColour = "#e6e6e6";
constexpr const char* kInk = "#000000";

}  // namespace

void bottom_axis(Svg& svg, const Frame& frame, const std::vector<Tick>& ticks,
                 const std::function<double(double)>& place, std::string_view title) {
  for (const Tick& t : ticks) {
    const double x = place(t.value);
    if (!t.label.empty()) {
      svg.line({x, frame.top}, {x, frame.bottom()}, kGridColour);
      svg.line({x, frame.bottom()}, {x, frame.bottom() + 5}, kInk);
      svg.text(x, frame.bottom() + 17, t.label, Anchor::middle);
    } else {
      svg.line({x, frame.bottom()}, {x, frame.bottom() + 3}, kInk);
    }
  }
  if (!title.empty()) {
    svg.text(frame.left + frame.width / 2, frame.bottom() + 34, title, Anchor::middle);
  }
}

void left_axis(Svg& svg, const Frame& frame, const std::vector<Tick>& ticks,
               const std::function<double(double)>& place, std::string_view title) {
  for (const Tick& t : ticks) {
    const double y = place(t.value);
    if (!t.label.empty()) {
      svg.line({frame.left, y}, {frame.right(), y}, kGridColour);
      svg.line({frame.left - 5, y}, {frame.left, y}, kInk);
      svg.text(frame.left - 8, y + 4, t.label, Anchor::end);
    } else {
      svg.line({frame.left - 3, y}, {frame.left, y}, kInk);
    }
  }
  const double x = frame.left - 58;
  const double y = frame.top + frame.height / 2;
  svg.text(x, y, title, Anchor::middle, "", -90);
}

double legend(Svg& svg, double x, double y, const std::vector<LegendEntry>& entries) {
  constexpr double kRow = 20;
  for (const LegendEntry& e : entries) {
    const double middle = y + kRow / 2;
    switch (e.swatch) {
      case Swatch::line:
        svg.line({x, middle}, {x + 24, middle}, e.colour, " stroke-width=\"2\"");
        break;
      case Swatch::dashed:
        svg.line({x, middle}, {x + 24, middle}, e.colour,
                 " stroke-width=\"1.5\" stroke-dasharray=\"6 3\"");
        break;
      case Swatch::box:
        svg.rect(x + 5, middle - 7, 14, 14, e.colour, " stroke=\"#000000\"");
        break;
      case Swatch::marker:
        svg.circle({x + 12, middle}, 4, e.colour, " stroke=\"#000000\"");
        break;
    }
    svg.text(x + 30, middle + 4, e.text);
    y += kRow;
  }
  return y;
}

void colour_bar(Svg& svg, const Frame& bar, const std::function<Rgb(double)>& colour,
                const std::vector<Tick>& ticks, std::string_view title) {
  svg.text(bar.left, bar.top - 10, title);
  constexpr int kStops = 16;
  const std::string id = svg.unique_id("skala");
  std::string gradient = "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= kStops; ++k) {
    const double t = static_cast<double>(k) / kStops;
    gradient +=
        "<stop offset=\"" + round_label(k * 625, -4) + "\" stop-color=\"" + hex(colour(t)) + "\"/>";
  }
  svg.defs(gradient + "</linearGradient>");
  svg.rect(bar.left, bar.top, bar.width, bar.height, "url(#" + id + ")", " stroke=\"#000000\"");
  for (const Tick& t : ticks) {
    const double y = bar.top + bar.height * (1.0 - t.value);
    svg.line({bar.right(), y}, {bar.right() + 4, y}, kInk);
    svg.text(bar.right() + 7, y + 4, t.label);
  }
}

}  // namespace xor_picture
