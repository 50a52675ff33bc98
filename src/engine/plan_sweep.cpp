#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid {

namespace {

std::vector<double> values(const std::vector<GridValue>& values) {
  std::vector<double> numbers;
  numbers.reserve(values.size());
  for (const GridValue& v : values) {
    numbers.push_back(v.value);
  }
  return numbers;
}

}  // namespace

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

bool sweep(const Plan& plan, unsigned threads, const PlanCalls& calls,
           const BatchTrainer& trainer) {
  const std::vector<double> rates = values(plan.rates());
  const std::vector<double> betas = values(plan.betas());
  const std::size_t each = plan.arithmetic_count();
  std::vector<Cell> answers;
  answers.reserve(each);
  std::uint64_t pairs = 0;
  SweepCalls cells;
  cells.known = calls.known;
  cells.finished = calls.finished;
  cells.fewer_threads = calls.fewer_threads;
  // The cells come one an arithmetic, a pair's side by side: each pair goes
  // on whole once its last cell has come.
  cells.in_order = [&](const IndexedCell& c) {
    answers.push_back(c.cell);
    if (answers.size() < each) {
      return;
    }
    const std::uint64_t pair = plan.pair_of(c.index);
    if (calls.pair) {
      calls.pair(PairCells{pair, &plan.rate(pair), &plan.beta(pair), answers.data(), each});
    }
    answers.clear();
    ++pairs;
  };
  cells.keep_going = [&](std::uint64_t /*cells_done*/) {
    return !calls.keep_going || calls.keep_going(pairs);
  };
  return sweep(Pairs{rates, betas, plan.limit(), plan.listed(), each}, threads, cells, trainer);
}

}  // namespace xor_grid
