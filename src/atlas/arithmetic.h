// Which arithmetic the tiles were computed with: the platform's exp decides
// every epoch, and another C library may give other epochs.
#pragma once

#include <cstdint>

namespace xor_atlas {

// A hash of exp's bits at arguments where the known routines differ.
std::uint64_t exp_fingerprint();

}  // namespace xor_atlas
