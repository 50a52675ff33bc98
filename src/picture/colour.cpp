#include "picture/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "text/number.h"

namespace xor_picture {

namespace {

struct Stop {
  double r, g, b;
};

constexpr std::array<Stop, 5> kViridis = {
    {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};

std::uint8_t channel(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// t from 0 to 1 along evenly spaced stops, clamped.
Rgb along(const std::array<Stop, 5>& stops, double t) {
  // Written so that a value that is not a number takes the low end.
  t = (t > 0 ? std::min(t, 1.0) : 0.0) * static_cast<double>(stops.size() - 1);
  const auto k = std::min<std::size_t>(static_cast<std::size_t>(t), stops.size() - 2);
  const double f = t - static_cast<double>(k);
  const Stop& a = stops[k];
  const Stop& b = stops[k + 1];
  return {channel(a.r + (b.r - a.r) * f), channel(a.g + (b.g - a.g) * f),
          channel(a.b + (b.b - a.b) * f)};
}

}  // namespace

Rgb sequential(double t) { return along(kViridis, t); }

namespace {

// Blue through near-white to red (ColorBrewer's RdBu, turned round).
constexpr std::array<Stop, 5> kBlueRed = {
    {{33, 102, 172}, {103, 169, 207}, {247, 247, 247}, {239, 138, 98}, {178, 24, 43}}};

// Tableau's ten, and two darker ones for pictures of up to twelve lines.
constexpr std::array<Rgb, 12> kDistinct = {{{31, 119, 180},
                                            {255, 127, 14},
                                            {44, 160, 44},
                                            {214, 39, 40},
                                            {148, 103, 189},
                                            {140, 86, 75},
                                            {227, 119, 194},
                                            {127, 127, 127},
                                            {188, 189, 34},
                                            {23, 190, 207},
                                            {57, 59, 121},
                                            {99, 121, 57}}};

}  // namespace

Rgb diverging(double t) { return along(kBlueRed, t); }

Rgb distinct(std::size_t k) { return kDistinct.at(k % kDistinct.size()); }

std::string hex(Rgb c) {
  std::string text = "#";
  for (const unsigned v : {unsigned{c.r}, unsigned{c.g}, unsigned{c.b}}) {
    text += xor_text::hex(v, 2);
  }
  return text;
}

std::string ink_on(Rgb ground) {
  // Relative luminance in sRGB's weights; the middle of viridis, its teal,
  // is dark enough for white.
  const double light = 0.2126 * ground.r + 0.7152 * ground.g + 0.0722 * ground.b;
  return light > 140 ? "#000000" : "#ffffff";
}

}  // namespace xor_picture
