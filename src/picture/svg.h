// The one SVG writer every picture is drawn with: the document, shapes,
// escaped text, axes with readable ticks on linear and logarithmic scales,
// legends and colour bars. It knows nothing about what is drawn. The
// document and its shapes are written in svg.cpp, the plot's pieces from
// the scales on in plot.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/colour.h"

namespace xor_picture {

// Makes text safe to stand in SVG text or an attribute value.
std::string escape(std::string_view text);

// Writes a coordinate to a tenth of a pixel, as SVG reads it.
std::string number(double v);

// Writes bytes as base64 (RFC 4648, padded), as a data URI carries them.
std::string base64(std::string_view bytes);

// Tells about how wide `text` (UTF-8) is at `font_size` in the usual sans-serif
// fonts, erring wide: room for a label is worked out from its length in
// characters.
double text_width(std::string_view text, double font_size);

struct Point {
  double x, y;
};

enum class Anchor { start, middle, end };

class Svg {
 public:
  // Starts a white page of the given size in pixels.
  Svg(double width, double height);

  // `extra` is further attributes, written as they are: callers pass only
  // their own constant text there, never user text.
  void rect(double x, double y, double w, double h, std::string_view fill,
            std::string_view extra = "");
  // Draws a rectangle that names itself when the pointer rests on it.
  void rect_titled(double x, double y, double w, double h, std::string_view fill,
                   std::string_view title);
  void line(Point from, Point to, std::string_view stroke, std::string_view extra = "");
  void polyline(const std::vector<Point>& points, std::string_view stroke, double width,
                std::string_view extra = "");
  void circle(Point centre, double r, std::string_view fill, std::string_view extra = "");
  // Draws a path from its d attribute, already written.
  void path(std::string_view d, std::string_view extra);
  // `content` is escaped; `rotate` turns it about (x, y), in degrees.
  void text(double x, double y, std::string_view content, Anchor anchor = Anchor::start,
            std::string_view extra = "", double rotate = 0);
  // Elements from group() to end_group() share the group's attributes,
  // `extra` as rect() takes it.
  void group(std::string_view extra);
  void end_group();
  // Markup the picture defines once and uses by name (patterns).
  void defs(std::string_view markup);
  // Embeds a PNG picture, stretched over the rectangle with its pixels
  // kept sharp (not blurred) however far it is enlarged, or, not `sharp`,
  // smoothed between them as a continuous surface wants.
  void image(double x, double y, double w, double h, std::string_view png,
             std::string_view extra = "", bool sharp = true);

  // Gives a name no other element of this document has, for defs() to define.
  std::string unique_id(std::string_view stem);

  // Gives the whole document.
  std::string finish();

 private:
  std::string s_;
  int ids_ = 0;
};

// A value's place along an axis, from a domain to pixels.
class LinearScale {
 public:
  LinearScale(double low, double high, double from, double to);
  double operator()(double v) const;

 private:
  double low_, high_, from_, to_;
};

// The same on powers of ten; low and high above 0.
class LogScale {
 public:
  LogScale(double low, double high, double from, double to);
  double operator()(double v) const;

 private:
  LinearScale decades_;
};

struct Tick {
  double value;
  std::string label;  // empty for a minor tick
};

// Places ticks at round values (1, 2 or 5 times a power of ten) from low to
// high, at most `most` of them.
std::vector<Tick> linear_ticks(double low, double high, int most);

// Places ticks at the powers of ten from low to high (every other one when
// there are too many to name), unnamed minor ticks between, and the 2s and 5s
// named too when the range is short. An axis that reaches below 0.0001 is named
// in powers of ten throughout ("10⁻⁵", "10⁻⁴", ... "10⁰"), so that its numbers
// are written one way.
std::vector<Tick> log_ticks(double low, double high, int most);

// Writes a round value m * 10^e: digits grouped by threes in whole
// numbers ("50 000"), plain decimals down to 0.0001, "1e-5" below.
std::string round_label(int m, int e);

// Writes the same as a power of ten: "10⁻⁵", "2·10⁻⁵".
std::string power_label(int m, int e);

// Writes a whole number as every picture does: digits grouped by threes from
// five digits on ("18 384", "1000"), as round_label() groups them.
std::string whole_number(std::int64_t n);

// The rectangle of a plot's area on the page.
struct Frame {
  double left, top, width, height;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// Draws an axis along the frame's bottom edge: ticks at `place(value)`, their
// labels under them and the title under those. Named ticks draw a light
// grid line across the frame.
void bottom_axis(Svg& svg, const Frame& frame, const std::vector<Tick>& ticks,
                 const std::function<double(double)>& place, std::string_view title);
// Draws the same along the left edge, the title turned upright.
void left_axis(Svg& svg, const Frame& frame, const std::vector<Tick>& ticks,
               const std::function<double(double)>& place, std::string_view title);

enum class Swatch { line, dashed, box, marker };

struct LegendEntry {
  std::string colour;  // a fill or stroke SVG understands, "url(#...)" included
  std::string text;
  Swatch swatch = Swatch::line;
};

// Draws entries one under another from (x, y); returns the y under the last.
double legend(Svg& svg, double x, double y, const std::vector<LegendEntry>& entries);

// Draws an upright bar of `colour(t)` from t = 1 at the top to t = 0 at the
// bottom, framed, with `ticks` (values from 0 to 1) named beside it and a
// title above. The bar is one gradient through `colour` at every 1/16,
// exact for scales that run straight between stops at quarters, and
// without the seams that bands of their own would show.
void colour_bar(Svg& svg, const Frame& bar, const std::function<Rgb(double)>& colour,
                const std::vector<Tick>& ticks, std::string_view title);

}  // namespace xor_picture
