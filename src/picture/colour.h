// Colours shared by every picture, vector or raster, so that a map looks the
// same whichever way it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xor_picture {

struct Rgb {
  std::uint8_t r, g, b;
};

// A perceptually even sequential scale from dark blue to yellow (viridis);
// t from 0 to 1, clamped.
Rgb sequential(double t);

// A diverging scale for values around a middle: blue at 0, near-white at
// 0.5, red at 1; clamped.
Rgb diverging(double t);

// Gives the k-th of twelve colours that tell lines apart; repeats after twelve.
Rgb distinct(std::size_t k);

// Writes a colour as SVG does: "#rrggbb".
std::string hex(Rgb c);

// Picks the colour of text that reads on `ground`: black on a light colour,
// white on a dark one.
std::string ink_on(Rgb ground);

}  // namespace xor_picture
