// Colours shared by every picture, vector or raster, so that a map looks the
// same whichever way it is drawn.
#pragma once

#include <cstdint>
#include <string>

namespace xor_picture {

struct Rgb {
  std::uint8_t r, g, b;
};

// A perceptually even sequential scale from dark blue to yellow (viridis);
// t from 0 to 1, clamped.
Rgb sequential(double t);

// "#rrggbb", as SVG writes a colour.
std::string hex(Rgb c);

}  // namespace xor_picture
