// Training a whole grid of parameter pairs, each cell exactly as the trainer
// would train it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "run/run.h"

namespace xor_grid {

// A cell of the grid is one run of its pair.
using Cell = xor_run::Outcome;
using xor_run::State;
using xor_run::state_name;

// Trains every pair of rates[r] and betas[b]; the result is row by row, cell
// r * betas.size() + b. Cells are handed to `threads` threads one at a time
// from a shared counter, since their cost differs by orders of magnitude;
// the result does not depend on the number of threads. `progress`, when
// given, is called on the calling thread now and then with the number of
// cells done.
std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress = {});

}  // namespace xor_grid
