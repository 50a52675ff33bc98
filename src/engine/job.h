// The processes a sweep runs in: this one alone, or, in a build with MPI
// started by mpirun, every rank of the job. Rank 0 leads: it reads the
// command line, hands out cells, gathers them and alone writes; every other
// rank trains the cells it is given on the threads of its own machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid {

class Job {
 public:
  // How the job says what its user should know: a finished line.
  using Say = std::function<void(const std::string&)>;

  // Joins the job, when there is one; ends the program with a message, told
  // to `say`, when MPI cannot be started. Later messages go to `say` too.
  Job(int& argc, char**& argv, Say say);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  Job(Job&&) = delete;
  Job& operator=(Job&&) = delete;
  ~Job();

  // Whether this process reads the command line and writes: the only one,
  // or rank 0.
  bool leads() const { return rank_ == 0; }
  // How many processes the job has.
  int size() const { return size_; }

  // On every other rank: trains what the lead hands out until it says the
  // sweep is over. The exit status; `name` begins its messages.
  int serve(const std::string& name);

  // On the lead: sweep() across every process of the job, each on `threads`
  // threads, the others on all of their own machine's cores when
  // `others_threads` is 0. The same cells, the same calls, the same result.
  // The other ranks train a grid under their own arithmetic alone: a list
  // or a plan of several arithmetics is swept by this process alone.
  bool sweep(const Plan& plan, unsigned threads, unsigned others_threads, const PlanCalls& calls);

  // Leaves the job now (the destructor does it otherwise); on the lead, the
  // other ranks are first told that there is nothing (more) to do. After a
  // rank was lost, the whole job is ended instead, with status 1.
  void end();

 private:
  Say say_;
  int rank_ = 0;
  int size_ = 1;
  bool ended_ = false;
  bool served_ = false;  // the lead has sent the others a grid or its absence
  bool lost_ = false;    // a rank went silent: the job is ended, not left
};

}  // namespace xor_grid
