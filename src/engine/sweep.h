// Trains every cell of a plan, each exactly as the trainer would train its
// pair, on many threads, and hands the plan's pairs on whole.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "network/vector.h"
#include "os/thread.h"
#include "plan/plan.h"
#include "run/run.h"

namespace xor_grid {

using xor_run::State;
using xor_run::state_name;

// IndexedCell holds cell `index` of a plan, counted as the plan counts its
// cells, for the engine and the state file.
struct IndexedCell {
  std::uint64_t index;
  Cell cell;
};

// This many cells may be finished ahead of the first one not yet finished.
// It bounds the memory of a sweep of any size, and the disorder of the
// cells' finishing order (see ReorderWindow).
constexpr std::uint64_t kWindow = 65536;

// A Batch holds the cells a thread trains between two visits to what the
// threads share: `indices` in increasing order, and cells[k] for
// indices[k] once trained.
struct Batch {
  std::vector<std::uint64_t> indices;
  std::vector<Cell> cells;
};

// A BatchTrainer trains every cell of a batch (a cell of `plan`, its rate
// and beta the plan's) exactly as the trainer would train its pair, in any
// order. It returns false when it saw `abandon` set: the batch is dropped.
struct BatchTrainer {
  // Counts the cells it trains at once; a batch is given at least this many
  // when there are.
  unsigned width;
  std::function<bool(const Plan& plan, Batch& batch, const std::atomic<bool>& abandon)> train;
};

// Trains the cells of a batch one by one on this thread, under `exp`:
// every cell gets the outcome the trainer gives on a machine whose exp that
// is (see xor_run::train). The routines a lab runs are
// xor_run::lab_arithmetics().
BatchTrainer one_by_one(xor_net::Exp exp = xor_net::Exp::platform);
// Trains many cells at once in the lanes of the vector epoch (see
// run/lanes.h), on the vector form `form`, or the one xor_run::path(exp)
// chose; it may be used only where xor_run::form_path(form, exp).vector
// holds.
BatchTrainer in_lanes(xor_net::Exp exp = xor_net::Exp::platform,
                      std::optional<xor_net::Form> form = std::nullopt);
// Gives the fastest trainer that gives the trainer's very digits under
// `exp`: in_lanes() where the vector path was found to, one_by_one()
// elsewhere.
BatchTrainer fastest(xor_net::Exp exp = xor_net::Exp::platform);
// Gives the fastest trainer for the plan: fastest() under each of its
// arithmetics.
BatchTrainer fastest(const Plan& plan);

// Trains each pair under several arithmetics: cell `index` of a plan with
// trainers.size() arithmetics trained by trainers[plan.arithmetic_of(index)],
// so that a pair's cells, one an arithmetic, lie side by side in the
// sweep's order. Each trainer gets its cells of a batch together, the
// vector path its lanes full.
BatchTrainer under_each(std::vector<BatchTrainer> trainers);

// Gives how many cells a batch holds for cells of at most `limit` epochs:
// few enough that the slowest batch takes a few milliseconds more than its
// slowest cell, so threads stay busy to the end and a stop is soon
// honoured; many enough that cheap cells keep the threads off what they
// share. It is a multiple of the trainer's width.
std::uint64_t batch_size(std::int64_t limit, unsigned width);

// PlanCalls holds what a sweep of a plan is told and tells; every call is
// made on the calling thread.
struct PlanCalls {
  // Gives the cells known beforehand (from a state file), one a call in
  // increasing order of index, and nothing when there are no more. They are
  // not trained.
  std::function<std::optional<IndexedCell>()> known;
  // Takes newly trained cells, in the order they finished, soon after they
  // did: for whoever keeps cells by index (the state file, a tally, a slot
  // each).
  std::function<void(const std::vector<IndexedCell>&)> finished;
  // Takes every pair, its cells known or new, in grid order, as soon as all
  // before it are.
  std::function<void(const PairCells&)> pair;
  // Is called now and then (at least ten times a second) with the number of
  // pairs given to `pair` so far; false stops the sweep.
  std::function<bool(std::uint64_t)> keep_going;
  // Is told, once, how many threads the system gave when it gave fewer than
  // asked for; the sweep goes on with those.
  std::function<void(unsigned)> fewer_threads;
};

// Trains every cell of the plan not known beforehand, with cells handed to
// `threads` threads in batches (see batch_size), since their cost differs
// by orders of magnitude, each batch trained by `trainer`; no cell runs
// more than kWindow ahead of the first unfinished one. The cells do not
// depend on the number of threads nor on the trainer. It returns true when
// every pair went to `pair`, and false when `keep_going` stopped it (cells being trained
// then are dropped, those finished have gone to `finished`). Throws
// std::system_error when not even one thread can be started; what a worker
// or a call throws is thrown here, once every thread has ended.
bool sweep(const Plan& plan, unsigned threads, const PlanCalls& calls, const BatchTrainer& trainer);

// Trainers keeps threads that train the cells they are given, as they are
// given, for a sweep whose cells are handed out from elsewhere (another machine's lead).
// Each cell is trained exactly as sweep() trains it, in batches as it does.
class Trainers {
 public:
  // Starts `threads` threads, or as many as the system gives (started());
  // throws std::system_error when not even one can be started. The plan
  // must outlive the trainers.
  Trainers(const Plan& plan, unsigned threads, const BatchTrainer& trainer = fastest());
  Trainers(const Trainers&) = delete;
  Trainers& operator=(const Trainers&) = delete;
  Trainers(Trainers&&) = delete;
  Trainers& operator=(Trainers&&) = delete;
  // Drops the cells being trained and those not yet taken.
  ~Trainers();

  unsigned started() const { return static_cast<unsigned>(pool_.size()); }
  // Gives cells first .. first + count - 1 of the plan, after those given
  // before.
  void give(std::uint64_t first, std::uint64_t count);
  // Counts the cells given that no thread has taken yet.
  std::uint64_t waiting() const;
  // Returns the cells finished since the last call, in the order they
  // finished; it waits up to `wait` for one when there are none. Throws what a thread's
  // training threw; that thread has stopped.
  std::vector<IndexedCell> finished(std::chrono::microseconds wait);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
  std::vector<xor_os::Thread> pool_;
};

}  // namespace xor_grid
