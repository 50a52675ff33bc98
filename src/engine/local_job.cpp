// A build without MPI: the job is this process alone.
#include "engine/job.h"

namespace xor_grid {

Job::Job(int& /*argc*/, char**& /*argv*/) {}

Job::~Job() { end(); }

int Job::serve(const std::string& /*name*/) { return 0; }

bool Job::sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                std::int64_t limit, unsigned threads, unsigned /*others_threads*/,
                const SweepCalls& calls) {
  return xor_grid::sweep(rates, betas, limit, threads, calls);
}

void Job::end() {
  served_ = true;
  ended_ = true;
  lost_ = false;  // no other rank to lose
}

}  // namespace xor_grid
