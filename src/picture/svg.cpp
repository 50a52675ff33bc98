/*
 * Builds an SVG document by appending to one string in the order of the calls, so later shapes
 * cover earlier ones. The constructor writes the root element and a background, each drawing
 * method adds its markup, and finish() closes the root and hands the string over. Coordinates pass
 * through number(). Titles and text content are escaped, but colours, path data and `extra` go in
 * as given: they must already be valid markup, and `extra` must begin with a space.
 */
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
      // Each character is looked at once, so the ampersand of an entity just added is not escaped
      // again.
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
  // The largest double has 309 digits before the point; with a sign, the point and one decimal it
  // still fits, so the conversion cannot run out of room.
  std::array<char, 400> text{};
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), tenth, std::chars_format::fixed, 1);
  std::string s(text.data(), end.ptr);
  // Whole values lose their decimal to save bytes: 12.0 becomes 12, 12.5 stays.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) {
    s.resize(s.size() - 2);
  }
  return s;
}

namespace {

void append_base64(std::string& out, std::string_view bytes) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Four digits for every three bytes begun: 4 bytes take 8.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  // Written as a sum because size() - 3 would wrap round for inputs shorter than three bytes.
  for (; at + 3 <= bytes.size(); at += 3) {
    // Three bytes make 24 bits, read as four 6-bit digits: Man becomes TWFu. The step through
    // unsigned char matters where char is signed: a byte from 0x80 up would otherwise spread ones
    // over the higher bits and index past the table.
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
    // The missing bytes count as zero bits. One byte left gives two digits and two equals signs;
    // two bytes give three digits and one.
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

// An estimate from the number of characters, as no font is at hand. The label 10⁵ is five bytes
// but three characters, so at size 10 it counts as 19.2 wide.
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
  // The viewBox repeats the width and height, so one drawing unit is one pixel at the natural
  // size. Texts inherit the font set here.
  s_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
        number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
        "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  // Must come first, or it would cover the drawing.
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

// Viewers commonly show the nested title as a tooltip over the rectangle.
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
  // An empty list must stop here: the closing quote below replaces the space after the last point.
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
    // Points are compared as written, after rounding: x = 1.01 and x = 1.04 both become 1, so with
    // equal y the second is dropped.
    std::string xy = number(p.x) + "," + number(p.y);
    // A point on top of the one before adds nothing but bytes.
    if (xy != last) {
      s_ += xy;
      s_ += ' ';
      last = std::move(xy);
    }
  }
  // Turns the last separator into the attribute's closing quote. The first point is always
  // written, since no pair equals the empty `last`, so that separator exists.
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
  // Indexed by the numeric value of Anchor, so the entries must keep its order; at() throws for a
  // value past the end.
  constexpr std::array<const char*, 3> kAnchors = {"", " text-anchor=\"middle\"",
                                                   " text-anchor=\"end\""};
  s_ += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"";
  s_ += kAnchors.at(static_cast<std::size_t>(anchor));
  if (rotate != 0) {
    // Turns about the text's own x and y, so its anchor point stays where it was asked for.
    s_ += " transform=\"rotate(" + number(rotate) + " " + number(x) + " " + number(y) + ")\"";
  }
  s_ += extra;
  s_ += ">" + escape(content) + "</text>\n";
}

// Each group needs its own end_group() before finish(), or the elements do not nest.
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
  // Stretches the picture to fill the box exactly, even when its proportions differ.
  s_ += "<image " + box(x, y, w, h) + " preserveAspectRatio=\"none\"";
  if (sharp) {
    // optimizeSpeed for SVG 1.1 readers, pixelated for CSS ones.
    s_ += " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";
  }
  s_ += extra;
  s_ += " href=\"data:image/png;base64,";
  // Encoded straight into the document, with no separate base64 string in between.
  append_base64(s_, png);
  s_ += "\"/>\n";
}

std::string Svg::unique_id(std::string_view stem) {
  // The counter is shared by all stems and goes up with each call, so asking twice for the same
  // stem gives two ids.
  return std::string(stem) + std::to_string(++ids_);
}

std::string Svg::finish() {
  s_ += "</svg>\n";
  // The string is moved out, so this must be the last call on the object.
  return std::move(s_);
}

}  // namespace xor_picture
