// The batch trainers that train a batch's cells one by one, or under each
// of several arithmetics, and how many cells a batch holds.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <optional>
#include <utility>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid {

namespace {

// Most epochs a batch's cells may take together, unless one cell takes
// more, and most cells in a batch.
constexpr std::uint64_t kBatchEpochs = 65536;
constexpr std::uint64_t kMostInBatch = 256;

// Cell `index` of the plan, trained as the trainer would train its pair;
// nothing when `abandon` was set while it ran.
std::optional<Cell> train_cell(const Plan& plan, std::uint64_t index, xor_net::Exp exp,
                               const std::atomic<bool>& abandon) {
  return xor_run::train_while(plan.cell_rate(index), plan.cell_beta(index), plan.limit(), exp,
                              [&abandon](const xor_net::Network& n) {
                                return (n.epoka & 1023) != 0 ||
                                       !abandon.load(std::memory_order_relaxed);
                              });
}

bool train_one_by_one(const Plan& plan, Batch& batch, xor_net::Exp exp,
                      const std::atomic<bool>& abandon) {
  for (std::size_t k = 0; k < batch.indices.size(); ++k) {
    const std::optional<Cell> cell = abandon.load(std::memory_order_relaxed)
                                         ? std::nullopt
                                         : train_cell(plan, batch.indices[k], exp, abandon);
    if (!cell) {
      return false;
    }
    batch.cells[k] = *cell;
  }
  return true;
}

}  // namespace

BatchTrainer one_by_one(xor_net::Exp exp) {
  return {1, [exp](const Plan& plan, Batch& batch, const std::atomic<bool>& abandon) {
            return train_one_by_one(plan, batch, exp, abandon);
          }};
}

BatchTrainer fastest(const Plan& plan) {
  if (plan.arithmetics().empty()) {
    return fastest();
  }
  std::vector<BatchTrainer> each;
  for (const xor_run::LabArithmetic& a : plan.arithmetics()) {
    each.push_back(fastest(a.exp));
  }
  return under_each(std::move(each));
}

BatchTrainer under_each(std::vector<BatchTrainer> trainers) {
  unsigned width = 1;
  for (const BatchTrainer& t : trainers) {
    width = std::max(width, t.width);
  }
  width *= static_cast<unsigned>(trainers.size());
  return {width, [trainers = std::move(trainers)](const Plan& plan, Batch& batch,
                                                  const std::atomic<bool>& abandon) {
            // The plan's cells go to the trainers by their arithmetic.
            assert(plan.arithmetic_count() == trainers.size());
            std::vector<Batch> parts(trainers.size());
            for (const std::uint64_t index : batch.indices) {
              parts[plan.arithmetic_of(index)].indices.push_back(index);
            }
            for (std::size_t a = 0; a < parts.size(); ++a) {
              parts[a].cells.assign(parts[a].indices.size(), Cell{State::limit, 0});
              if (!parts[a].indices.empty() && !trainers[a].train(plan, parts[a], abandon)) {
                return false;
              }
            }
            // Back in the batch's order: each part's cells are in increasing order too.
            std::vector<std::size_t> taken(parts.size(), 0);
            for (std::size_t k = 0; k < batch.indices.size(); ++k) {
              const std::size_t a = plan.arithmetic_of(batch.indices[k]);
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
