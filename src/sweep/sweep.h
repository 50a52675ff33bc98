// Training a whole grid of parameter pairs, each cell exactly as the trainer
// would train it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace xor_sweep {

enum class CellState {
  trained,  // "nauczona": the stop test passed at `epochs`
  limit,    // "limit": not trained within the limit
  nan,      // "nan": the outputs stopped being numbers at `epochs`
  stalled,  // "zastoj": no weight changed at `epochs`, so no later epoch differs
};

struct Cell {
  CellState state;
  std::int64_t epochs;
};

// The word a state is known by in the sweep's output.
const char* state_name(CellState state);

// Trains one pair from the fixed start for at most `limit` epochs.
Cell train_cell(double wsp_ucz, double beta, std::int64_t limit);

// Trains every pair of rates[r] and betas[b]; the result is row by row, cell
// r * betas.size() + b. Cells are handed to `threads` threads one at a time
// from a shared counter, since their cost differs by orders of magnitude;
// the result does not depend on the number of threads. `progress`, when
// given, is called on the calling thread now and then with the number of
// cells done.
std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress = {});

}  // namespace xor_sweep
