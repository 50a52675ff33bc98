// A fixed stream of arguments for proving a copy of exp equal to the routine
// it copies, the same on every machine and in every build (plain integer
// and IEEE double steps, no library distribution), so that a Windows build
// under Wine and a Linux build compute exp over the very same arguments.
#pragma once
#include <cstddef>
#include <cstdint>

#include "network/exp.h"

namespace xor_net {

// Counts the special arguments the stream starts with: zeros, infinities, NaNs,
// the bounds of the normal and subnormal results and of each routine's
// main path, each with its neighbours, and both sides of every k ln 2 at
// which the x87 routine's integer part changes.
std::uint64_t exp_stream_specials();

// Gives argument `k` of the stream: the specials first, then seeded ones, half
// over [-40, 40] (where the network's sigmoids spend their calls), a
// quarter over [-750, 750], an eighth over the subnormal results
// [-745.2, -708.3] and an eighth of any bits at all.
double exp_stream_argument(std::uint64_t k);

// Fingerprints an exp routine, the one way the programs do: the digest
// (network/digest.h) of its results' bits at `count` arguments from
// `arguments`, in order, each read at run time so that no compiler works exp
// out itself for a constant.
std::uint64_t fingerprint(ExpFunction exp, const double* arguments, std::size_t count);

}  // namespace xor_net
