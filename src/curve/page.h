// What both of xor_curve's pictures share on their page: the ink, the
// title's style, the room right of the longest text, the plot's border.
#pragma once

#include "picture/svg.h"

namespace xor_curve {

// The writer's names both pictures draw with.
using xor_picture::Anchor;
using xor_picture::Frame;
using xor_picture::LegendEntry;
using xor_picture::Point;
using xor_picture::Swatch;

constexpr double kMargin = 20;  // right of the longest legend text
constexpr const char* kInk = "#000000";
constexpr const char* kTitle = " font-size=\"15\" font-weight=\"bold\"";

inline void frame_border(xor_picture::Svg& svg, const Frame& f) {
  svg.rect(f.left, f.top, f.width, f.height, "none", " stroke=\"#000000\"");
}

}  // namespace xor_curve
