// The sweep cell by cell, over plain numbers, as it was before plans: kept
// until the sinks take pairs.
#include <cstdint>
#include <vector>

#include "engine/job.h"
#include "engine/sweep.h"

namespace xor_grid {

Plan plan_of(const Pairs& pairs) {
  // Only the number of arithmetics counts: the trainer knows their exps.
  const std::vector<xor_run::LabArithmetic> each(
      pairs.repeats > 1 ? pairs.repeats : 0,
      xor_run::LabArithmetic{xor_net::Exp::platform, "", ""});
  return pairs.listed ? Plan::list(shortest_values(pairs.rates), shortest_values(pairs.betas),
                                   pairs.limit, each)
                      : Plan::grid(shortest_values(pairs.rates), shortest_values(pairs.betas),
                                   pairs.limit, each);
}

PlanCalls plan_calls(const SweepCalls& calls, std::uint64_t repeats) {
  PlanCalls plan;
  plan.known = calls.known;
  plan.finished = calls.finished;
  plan.fewer_threads = calls.fewer_threads;
  if (calls.in_order) {
    plan.pair = [in_order = calls.in_order](const PairCells& p) {
      for (std::size_t k = 0; k < p.count; ++k) {
        in_order({p.pair * p.count + k, p.answer(k)});
      }
    };
  }
  if (calls.keep_going) {
    plan.keep_going = [keep_going = calls.keep_going, repeats](std::uint64_t pairs) {
      return keep_going(pairs * repeats);
    };
  }
  return plan;
}

bool sweep(const Pairs& pairs, unsigned threads, const SweepCalls& calls,
           const BatchTrainer& trainer) {
  return sweep(plan_of(pairs), threads, plan_calls(calls, pairs.repeats), trainer);
}

bool sweep(const std::vector<double>& rates, const std::vector<double>& betas, std::int64_t limit,
           unsigned threads, const SweepCalls& calls, const BatchTrainer& trainer) {
  return sweep(Pairs{rates, betas, limit}, threads, calls, trainer);
}

bool Job::sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                std::int64_t limit, unsigned threads, unsigned others_threads,
                const SweepCalls& calls) {
  const Plan plan = plan_of(Pairs{rates, betas, limit});
  return sweep(plan, threads, others_threads, plan_calls(calls, 1));
}

}  // namespace xor_grid
