// Training a whole grid of parameter pairs, each cell exactly as the trainer
// would train it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
// cells done. When the system gives fewer threads than asked for, the sweep
// goes on with those it gave (with the calling thread when it gave none);
// `started`, when given, is set to how many worked.
std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress = {},
                        unsigned* started = nullptr);

// rates * betas, or nothing when that is over `most`; worked out so that it
// cannot overflow, whatever the width of size_t.
std::optional<std::size_t> cell_count(std::size_t rates, std::size_t betas, std::size_t most);

}  // namespace xor_grid
