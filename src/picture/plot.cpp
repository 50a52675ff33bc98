// The pieces of a plot drawn with the SVG writer: scales, ticks and their
// labels, axes, legends and colour bars.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/svg.h"

namespace xor_picture {

LinearScale::LinearScale(double low, double high, double from, double to)
    : low_(low), high_(high), from_(from), to_(to) {}

// Linear interpolation without clamping: with 0 to 10 mapped onto 100 to 200, 2.5 gives 125 and 12
// gives 220. A range of no width would divide by zero, so every value lands in the middle.
double LinearScale::operator()(double v) const {
  if (high_ == low_) {
    return (from_ + to_) / 2;
  }
  return from_ + (v - low_) / (high_ - low_) * (to_ - from_);
}

LogScale::LogScale(double low, double high, double from, double to)
    : decades_(std::log10(low), std::log10(high), from, to) {
  // A logarithmic axis has no place for 0 or a negative value.
  assert(low > 0 && high > 0);
}

double LogScale::operator()(double v) const { return decades_(std::log10(v)); }

namespace {

std::string grouped(std::string digits) {
  // Four digits stay together: 1234 is kept, while 12345 becomes 12 345.
  if (digits.size() < 5) {
    return digits;
  }
  // Works from the right, so an inserted space never shifts the places still to come: 1234567 is
  // cut at 4, then at 1, giving 1 234 567.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(digits.begin() + at, ' ');
  }
  return digits;
}

double power_of_ten(int e) { return std::pow(10.0, e); }

}  // namespace

// Writes m times ten to the power e by moving digits about, never through a double, so no rounding
// noise such as 0.30000000000000004 can reach a label.
std::string round_label(int m, int e) {
  if (m == 0) {
    return "0";
  }
  const bool negative = m < 0;
  // Widened before the minus sign, because the lowest int has no positive counterpart of its own
  // type.
  std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(m) : m);
  std::string s;
  if (e >= 0) {
    s = grouped(digits + std::string(static_cast<std::size_t>(e), '0'));
  } else if (e >= -4) {
    const auto decimals = static_cast<std::size_t>(-e);
    // Leaves at least one digit before the point: m = 5 and e = -2 pad 5 to 005, and the point
    // then makes it 0.05.
    if (digits.size() <= decimals) {
      digits.insert(0, decimals - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - decimals, ".");
    // The point just inserted ends this loop, so zeros of the whole part survive: 10000 with e =
    // -4 goes from 1.0000 to 1. and then to 1.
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

// A factor of 1 is left out: m = 1, e = 3 gives 10³, and m = 2, e = -5 gives 2·10⁻⁵. The
// exponent's sign is written apart, since the table holds digits only.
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
  // Negated as an unsigned number, which is defined even for the lowest 64-bit value.
  const std::string digits =
      std::to_string(n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
  return (n < 0 ? "-" : "") + grouped(digits);
}

// Tries steps of 1, 2 and 5 times a power of ten from fine to coarse and takes the first that
// gives at most `most` ticks. For 0 to 10 and most = 6, the steps 0.1, 0.2, 0.5 and 1 give 101,
// 51, 21 and 11 ticks; step 2 gives 6 and is taken.
std::vector<Tick> linear_ticks(double low, double high, int most) {
  if (!(high > low) || most < 1) {
    return {Tick{low, round_label(static_cast<int>(std::lround(low)), 0)}};
  }
  const int top = static_cast<int>(std::floor(std::log10(high - low)));
  for (int e = top - 2; e <= top + 1; ++e) {
    for (const int m : {1, 2, 5}) {
      const double step = m * power_of_ten(e);
      // Ticks are counted in whole steps and rounded inwards, so none falls outside the range:
      // from 3 with step 2 the first is k = 2, at 4.
      const double first = std::ceil(low / step);
      const double last = std::floor(high / step);
      if (last - first + 1 > most) {
        continue;
      }
      std::vector<Tick> ticks;
      for (auto k = static_cast<std::int64_t>(first); k <= static_cast<std::int64_t>(last); ++k) {
        // Each value is computed from k instead of by repeated adding, so errors do not pile up.
        // The label comes from whole numbers: k = 3, m = 2, e = -1 is labelled 0.6.
        ticks.push_back({static_cast<double>(k) * step, round_label(static_cast<int>(k * m), e)});
      }
      return ticks;
    }
  }
  return {Tick{low, ""}};
}

// Puts a tick at each of 1 to 9 times every power of ten within the bounds, which must be above
// zero. Which ticks get a name is settled first; the labels are written afterwards, when the style
// for the whole axis is known.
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
  // Rounded up, so that no more than `most` powers are named: 12 powers with room for 5 give every
  // third one.
  const int every = std::max(1, (decades + most - 1) / std::max(1, most));
  std::vector<Tick> ticks;
  std::vector<std::array<int, 2>> names;  // m and e of each tick, 0 0 when unnamed
  for (int e = first; e <= last; ++e) {
    for (int m = 1; m <= 9; ++m) {
      const double v = m * power_of_ten(e);
      if (v < from || v > to) {
        continue;
      }
      // Named powers are those whose exponent is a multiple of `every`, wherever the range begins:
      // with 3 they are -3, 0, 3 and so on.
      const bool named =
          m == 1 ? ((e % every) + every) % every == 0 : with_twos_and_fives && (m == 2 || m == 5);
      ticks.push_back({v, ""});
      names.push_back({named ? m : 0, e});
    }
  }
  // One named tick below 10⁻⁴ switches the whole axis to powers, so the two styles never mix. The
  // limit is the one where round_label() leaves plain decimals.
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

// `place` turns a tick's value into an x coordinate. Labelled ticks get a grid line and a long
// mark, the others a short mark. SVG paints in document order, so whatever is drawn after the axis
// covers its grid.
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
      // A text's y is its baseline; 4 lower brings the figures about level with the mark.
      svg.text(frame.left - 8, y + 4, t.label, Anchor::end);
    } else {
      svg.line({frame.left - 3, y}, {frame.left, y}, kInk);
    }
  }
  const double x = frame.left - 58;
  const double y = frame.top + frame.height / 2;
  svg.text(x, y, title, Anchor::middle, "", -90);
}

// Returns the y just below the last row, so that more can be placed under it.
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
        // Centred on x + 12, like the marker and the 24-wide line samples.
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

// The ticks' values are fractions of the bar, 0 at the bottom and 1 at the top, not data values;
// the caller scales them.
void colour_bar(Svg& svg, const Frame& bar, const std::function<Rgb(double)>& colour,
                const std::vector<Tick>& ticks, std::string_view title) {
  svg.text(bar.left, bar.top - 10, title);
  constexpr int kStops = 16;
  const std::string id = svg.unique_id("skala");
  // Runs from y = 1 up to y = 0, so the colour for 0 is at the bottom, where the ticks expect it.
  std::string gradient = "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= kStops; ++k) {
    const double t = static_cast<double>(k) / kStops;
    // k * 625 ten-thousandths is exactly k / 16: k = 3 gives 0.1875.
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
