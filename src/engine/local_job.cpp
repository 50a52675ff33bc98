// Built into xor_sweep alone: in a build without MPI the job is this
// process alone.
#include <utility>

#include "engine/job.h"

namespace xor_grid {

Job::Job(int& /*argc*/, char**& /*argv*/, Say say) : say_(std::move(say)) {}

Job::~Job() { end(); }

int Job::serve(const std::string& /*name*/) { return 0; }

bool Job::sweep(const Plan& plan, unsigned threads, unsigned /*others_threads*/,
                const PlanCalls& calls) {
  return xor_grid::sweep(plan, threads, calls, fastest(plan));
}

void Job::end() {
  served_ = true;
  ended_ = true;
  lost_ = false;  // no other rank to lose
}

}  // namespace xor_grid
