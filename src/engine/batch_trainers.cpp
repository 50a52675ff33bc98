// The batch trainers that train a batch's cells one by one, or under each
// of several arithmetics, and how many cells a batch holds.
#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid {

namespace {

// Thrown out of a run that a stopped sweep no longer needs.
struct Abandoned {};

// Most epochs a batch's cells may take together, unless one cell takes
// more, and most cells in a batch.
constexpr std::uint64_t kBatchEpochs = 65536;
constexpr std::uint64_t kMostInBatch = 256;

// Cell `index` of the grid, trained as the trainer would train its pair;
// nothing when `abandon` was set while it ran.
std::optional<Cell> train_cell(const Pairs& pairs, std::uint64_t index, xor_net::Exp exp,
                               const std::atomic<bool>& abandon) {
  try {
    return xor_run::train(pairs.rate(index), pairs.beta(index), pairs.limit, exp,
                          [&abandon](const xor_net::Network& n) {
                            if ((n.epoka & 1023) == 0 && abandon.load(std::memory_order_relaxed)) {
                              throw Abandoned{};
                            }
                          });
  } catch (const Abandoned&) {
    return std::nullopt;
  }
}

bool train_one_by_one(const Pairs& pairs, Batch& batch, xor_net::Exp exp,
                      const std::atomic<bool>& abandon) {
  for (std::size_t k = 0; k < batch.indices.size(); ++k) {
    const std::optional<Cell> cell = abandon.load(std::memory_order_relaxed)
                                         ? std::nullopt
                                         : train_cell(pairs, batch.indices[k], exp, abandon);
    if (!cell) {
      return false;
    }
    batch.cells[k] = *cell;
  }
  return true;
}

}  // namespace

BatchTrainer one_by_one() { return one_by_one(xor_net::Exp::platform); }

BatchTrainer one_by_one(xor_net::Exp exp) {
  return {1, [exp](const Pairs& pairs, Batch& batch, const std::atomic<bool>& abandon) {
            return train_one_by_one(pairs, batch, exp, abandon);
          }};
}

BatchTrainer under_each(std::vector<BatchTrainer> trainers) {
  unsigned width = 1;
  for (const BatchTrainer& t : trainers) {
    width = std::max(width, t.width);
  }
  width *= static_cast<unsigned>(trainers.size());
  return {width, [trainers = std::move(trainers)](const Pairs& pairs, Batch& batch,
                                                  const std::atomic<bool>& abandon) {
            const std::uint64_t each = trainers.size();
            std::vector<Batch> parts(trainers.size());
            for (const std::uint64_t index : batch.indices) {
              parts[static_cast<std::size_t>(index % each)].indices.push_back(index);
            }
            for (std::size_t a = 0; a < parts.size(); ++a) {
              parts[a].cells.assign(parts[a].indices.size(), Cell{State::limit, 0});
              if (!parts[a].indices.empty() && !trainers[a].train(pairs, parts[a], abandon)) {
                return false;
              }
            }
            // Back in the batch's order: each part's cells are in increasing order too.
            std::vector<std::size_t> taken(parts.size(), 0);
            for (std::size_t k = 0; k < batch.indices.size(); ++k) {
              const auto a = static_cast<std::size_t>(batch.indices[k] % each);
              batch.cells[k] = parts[a].cells[taken[a]++];
            }
            return true;
          }};
}

std::uint64_t batch_size(std::int64_t limit, unsigned width) {
  const std::uint64_t by_cost =
      kBatchEpochs / static_cast<std::uint64_t>(std::max<std::int64_t>(1, limit));
  // A whole number of widths: cells that all run to the limit keep every
  // lane busy to the batch's end (6 cells in 4 lanes take as long as 8).
  const std::uint64_t lanes = std::max(1U, width);
  return std::max<std::uint64_t>(lanes, std::min(kMostInBatch, by_cost) / lanes * lanes);
}

}  // namespace xor_grid
