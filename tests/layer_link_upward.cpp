// A library of the network layer that calls up into text/, which that layer
// may not use: its link test (cmake/layers.cmake) must be refused, or the
// link tests would pass whatever the layers call.
#include <string>

#include "text/quote.h"

namespace xor_net {

// Called by nothing, so that only a link that keeps every function finds
// the call.
std::string quoted_upward(const std::string& text) { return xor_text::quote(text); }

}  // namespace xor_net
