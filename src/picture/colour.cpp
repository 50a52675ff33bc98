#include "picture/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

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

}  // namespace

Rgb sequential(double t) {
  t = std::clamp(t, 0.0, 1.0) * (kViridis.size() - 1);
  const auto k = std::min<std::size_t>(static_cast<std::size_t>(t), kViridis.size() - 2);
  const double f = t - static_cast<double>(k);
  const Stop& a = kViridis[k];
  const Stop& b = kViridis[k + 1];
  return {channel(a.r + (b.r - a.r) * f), channel(a.g + (b.g - a.g) * f),
          channel(a.b + (b.b - a.b) * f)};
}

std::string hex(Rgb c) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string text = "#";
  for (const unsigned v : {unsigned{c.r}, unsigned{c.g}, unsigned{c.b}}) {
    text += kDigits[v / 16];
    text += kDigits[v % 16];
  }
  return text;
}

}  // namespace xor_picture
