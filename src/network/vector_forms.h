// What each vector form's own file defines, each compiled for its
// instructions alone; only vector.cpp calls them, once the form is chosen.
#pragma once
#include <cstddef>
#include <cstdint>

#include "network/vector.h"

namespace xor_net::forms {

// Cells the AVX-512 form keeps in flight: four groups of eight lanes, which
// measured faster than two or three (see docs/vector.md).
constexpr int kAvx512Lanes = 32;

void exp_avx2(const double* x, double* y, std::size_t count, Exp build);
unsigned epochs_avx2(Lanes& lanes, std::int64_t limit, std::int64_t most, LaneEnd* ends, Exp build);

void exp_avx512(const double* x, double* y, std::size_t count, Exp build);
unsigned epochs_avx512(Lanes& lanes, std::int64_t limit, std::int64_t most, LaneEnd* ends,
                       Exp build);

}  // namespace xor_net::forms
