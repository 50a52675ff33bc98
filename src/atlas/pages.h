// The page's own files, built into the program: its HTML, script and style,
// and Leaflet from Debian's libjs-leaflet.
#pragma once

#include <vector>

#include "atlas/server.h"

namespace xor_atlas {

std::vector<Page> built_in_pages();

}  // namespace xor_atlas
