#include "plan/plan.h"

#include <cassert>
#include <utility>

#include "text/number.h"
#include "text/wording.h"

namespace xor_grid {

Plan::Plan(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
           std::vector<xor_run::LabArithmetic> arithmetics, bool listed)
    : rates_(std::move(rates)),
      betas_(std::move(betas)),
      limit_(limit),
      arithmetics_(std::move(arithmetics)),
      listed_(listed) {}

Plan Plan::grid(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
                std::vector<xor_run::LabArithmetic> arithmetics) {
  return Plan(std::move(rates), std::move(betas), limit, std::move(arithmetics), false);
}

Plan Plan::list(std::vector<GridValue> rates, std::vector<GridValue> betas, std::int64_t limit,
                std::vector<xor_run::LabArithmetic> arithmetics) {
  assert(rates.size() == betas.size());
  return Plan(std::move(rates), std::move(betas), limit, std::move(arithmetics), true);
}

std::string Plan::pair_text(std::uint64_t pair) const {
  return xor_text::pair_text(rate(pair).text, beta(pair).text);
}

std::vector<GridValue> shortest_values(const std::vector<double>& numbers) {
  std::vector<GridValue> values;
  values.reserve(numbers.size());
  for (const double v : numbers) {
    values.push_back({v, xor_text::shortest_text(v)});
  }
  return values;
}

std::optional<std::size_t> cell_count(std::size_t rates, std::size_t betas, std::size_t most) {
  if (betas != 0 && rates > most / betas) {
    return std::nullopt;
  }
  return rates * betas;
}

bool PairCells::agree() const {
  for (std::size_t k = 1; k < count; ++k) {
    if (answers[k].state != answers[0].state || answers[k].epochs != answers[0].epochs) {
      return false;
    }
  }
  return true;
}

}  // namespace xor_grid
