// Which arithmetic this program trains with. Every step of a run is IEEE
// arithmetic, the same everywhere, except the platform's exp: C libraries
// round a few of its results differently, and a last bit can move a cell's
// stop by thousands of epochs. Cells trained by two routines must not be
// mixed in one map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xor_grid {

// The bits of exp, called as the trainer calls it, at arguments where the
// known routines differ, folded into one number.
std::uint64_t arithmetic_fingerprint();

// Which routine a fingerprint belongs to, in words, with the number itself.
std::string arithmetic_name(std::uint64_t fingerprint);

// A line for --version: the arithmetic the trainer has here, found by the
// start check (see run/arithmetics.h), or "nieznana" with the fingerprint;
// then a line for each copy the check refused.
std::string arithmetic_here();

// What to say when the processes of one job, whose fingerprints these are
// (process 0's first), do not all compute alike; empty when they do.
std::string mixed_arithmetic(const std::vector<std::uint64_t>& by_process);

}  // namespace xor_grid
