// The batch trainer of the vector path.
#include <atomic>
#include <optional>

#include "engine/sweep.h"
#include "network/vector.h"
#include "run/lanes.h"

namespace xor_grid {

namespace {

bool train_in_lanes(xor_net::Form form, xor_net::Exp exp, const Plan& plan, Batch& batch,
                    const std::atomic<bool>& abandon) {
  std::size_t given = 0;
  return xor_run::train_cells_in_lanes(
      form, exp, plan.limit(),
      [&](std::uint64_t& id, xor_run::Pair& pair) {
        if (given == batch.indices.size()) {
          return false;
        }
        id = given;
        pair = {plan.cell_rate(batch.indices[given]), plan.cell_beta(batch.indices[given])};
        ++given;
        return true;
      },
      [&](std::uint64_t id, const xor_run::Outcome& outcome) {
        batch.cells[static_cast<std::size_t>(id)] = outcome;
      },
      [&] { return abandon.load(std::memory_order_relaxed); });
}

}  // namespace

BatchTrainer in_lanes(xor_net::Exp exp, std::optional<xor_net::Form> form) {
  const xor_net::Form f = form ? *form : xor_run::path(exp).form;
  return {static_cast<unsigned>(xor_net::lanes_of(f)),
          [exp, f](const Plan& plan, Batch& batch, const std::atomic<bool>& abandon) {
            return train_in_lanes(f, exp, plan, batch, abandon);
          }};
}

BatchTrainer fastest(xor_net::Exp exp) {
  return xor_run::path(exp).vector ? in_lanes(exp) : one_by_one(exp);
}

}  // namespace xor_grid
