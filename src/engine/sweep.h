// Training a whole grid of parameter pairs, each cell exactly as the trainer
// would train it.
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

// Cell `index` of a grid, counted row by row: rates[index / betas] with
// betas[index % betas].
struct IndexedCell {
  std::uint64_t index;
  Cell cell;
};

// How many cells may be finished ahead of the first one not yet finished.
// This bounds the memory of a sweep of any size, and the disorder of the
// cells' finishing order (see ReorderWindow).
constexpr std::uint64_t kWindow = 65536;

// The most values an axis (or a list of pairs) may have, and the most cells
// of a grid, for every front end of the sweep: enough for a map far beyond
// 4096 x 4096, small enough that counts fit 32 bits everywhere.
constexpr std::size_t kMostValues = 1048576;
constexpr std::size_t kMostCells = std::size_t{1} << 30;

// The pairs of a sweep. A grid has every rate with every beta, row by row:
// pair `p` has rates[p / betas] with betas[p % betas]; a list has rates[p]
// with betas[p], the two of one length. Each pair takes `repeats`
// consecutive cells (one for each arithmetic it is trained under): cell
// `index` is pair index / repeats.
struct Pairs {
  const std::vector<double>& rates;
  const std::vector<double>& betas;
  std::int64_t limit;
  bool listed = false;
  std::uint64_t repeats = 1;

  std::uint64_t pair_count() const {
    return listed ? rates.size() : static_cast<std::uint64_t>(rates.size()) * betas.size();
  }
  std::uint64_t cell_count() const { return pair_count() * repeats; }
  double rate(std::uint64_t index) const {
    const std::uint64_t p = index / repeats;
    return rates[static_cast<std::size_t>(listed ? p : p / betas.size())];
  }
  double beta(std::uint64_t index) const {
    const std::uint64_t p = index / repeats;
    return betas[static_cast<std::size_t>(listed ? p : p % betas.size())];
  }
};

// Cells a thread trains between two visits to what the threads share.
struct Batch {
  std::vector<std::uint64_t> indices;  // in increasing order
  std::vector<Cell> cells;             // cells[k] for indices[k], once trained
};

// What trains a batch: every cell of it exactly as the trainer would train
// its pair, in any order. False when `abandon` was seen set: the batch is
// dropped.
struct BatchTrainer {
  // Cells it trains at once; a batch is given at least this many when
  // there are.
  unsigned width;
  std::function<bool(const Pairs& pairs, Batch& batch, const std::atomic<bool>& abandon)> train;
};

// The cells of a batch trained one by one on this thread.
BatchTrainer one_by_one();
// Many cells at once in the lanes of the vector epoch (see run/lanes.h);
// only where xor_run::path().vector holds.
BatchTrainer in_lanes();
// The fastest that gives this machine the trainer's very digits: in_lanes()
// where the vector path was found to, one_by_one() elsewhere.
BatchTrainer fastest();
// The same three under `exp`: every cell gets the outcome the trainer gives
// on a machine whose exp that is (see xor_run::train); in_lanes(exp) only
// where xor_run::path(exp).vector holds. Under Exp::platform they are the
// three above. The routines a lab runs are xor_run::lab_arithmetics().
BatchTrainer one_by_one(xor_net::Exp exp);
BatchTrainer in_lanes(xor_net::Exp exp);
BatchTrainer fastest(xor_net::Exp exp);
// in_lanes(exp) on the vector form `form`, whatever path(exp) chose; only
// where xor_run::form_path(form, exp).vector holds.
BatchTrainer in_lanes(xor_net::Exp exp, xor_net::Form form);

// Each pair under several arithmetics: cell `index` of pairs whose
// `repeats` is trainers.size() trained by trainers[index % repeats], so
// that a pair's cells, one an arithmetic, lie side by side in the sweep's
// order. Each trainer gets its cells of a batch together, the vector path
// its lanes full.
BatchTrainer under_each(std::vector<BatchTrainer> trainers);

// How many cells a batch holds for cells of at most `limit` epochs: few
// enough that the slowest batch takes a few milliseconds more than its
// slowest cell, so threads stay busy to the end and a stop is soon
// honoured; many enough that cheap cells keep the threads off what they
// share. A multiple of the trainer's width.
std::uint64_t batch_size(std::int64_t limit, unsigned width);

// What a sweep is told and tells; every call is made on the calling thread.
struct SweepCalls {
  // Cells known beforehand (from a state file), one a call in increasing
  // order of index; nothing when there are no more. They are not trained.
  std::function<std::optional<IndexedCell>()> known;
  // Newly trained cells, in the order they finished, soon after they did.
  std::function<void(const std::vector<IndexedCell>&)> finished;
  // Every cell, known or new, in grid order, as soon as all before it are.
  std::function<void(const IndexedCell&)> in_order;
  // Called now and then (at least ten times a second) with the number of
  // cells given to `in_order` so far; false stops the sweep.
  std::function<bool(std::uint64_t)> keep_going;
  // Told, once, how many threads the system gave when it gave fewer than
  // asked for; the sweep goes on with those.
  std::function<void(unsigned)> fewer_threads;
};

// Trains every cell of the grid not known beforehand, with cells handed to
// `threads` threads in batches (see batch_size), since their cost differs
// by orders of magnitude, each batch trained by `trainer`; no cell runs
// more than kWindow ahead of the first unfinished one. The cells do not
// depend on the number of threads nor on the trainer. True when every cell went to `in_order`;
// false when `keep_going` stopped it (cells being trained then are dropped, those finished have
// gone to `finished`). Throws std::system_error when not even one thread can be started.
bool sweep(const std::vector<double>& rates, const std::vector<double>& betas, std::int64_t limit,
           unsigned threads, const SweepCalls& calls, const BatchTrainer& trainer = fastest());
// The same for any pairs: a list, or each pair under several arithmetics.
bool sweep(const Pairs& pairs, unsigned threads, const SweepCalls& calls,
           const BatchTrainer& trainer);

// The whole grid at once, row by row, for small grids. `progress`, when
// given, is called now and then with the number of cells done.
std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress = {});

// Threads that train the cells they are given, as they are given, for a
// sweep whose cells are handed out from elsewhere (another machine's lead).
// Each cell is trained exactly as sweep() trains it, in batches as it does.
class Trainers {
 public:
  // Starts `threads` threads, or as many as the system gives (started());
  // throws std::system_error when not even one can be started. The values
  // must outlive the trainers.
  Trainers(const std::vector<double>& rates, const std::vector<double>& betas, std::int64_t limit,
           unsigned threads, const BatchTrainer& trainer = fastest());
  Trainers(const Trainers&) = delete;
  Trainers& operator=(const Trainers&) = delete;
  Trainers(Trainers&&) = delete;
  Trainers& operator=(Trainers&&) = delete;
  // Drops the cells being trained and those not yet taken.
  ~Trainers();

  unsigned started() const { return static_cast<unsigned>(pool_.size()); }
  // Cells first .. first + count - 1 of the grid, after those given before.
  void give(std::uint64_t first, std::uint64_t count);
  // Cells given that no thread has taken yet.
  std::uint64_t waiting() const;
  // The cells finished since the last call, in the order they finished;
  // waits up to `wait` for one when there are none.
  std::vector<IndexedCell> finished(std::chrono::microseconds wait);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
  std::vector<xor_os::Thread> pool_;
};

// What a sweep of a plan is told and tells; every call is made on the
// calling thread.
struct PlanCalls {
  // Cells known beforehand (from a state file), as SweepCalls::known.
  std::function<std::optional<IndexedCell>()> known;
  // Newly trained cells, in the order they finished: for the state file.
  std::function<void(const std::vector<IndexedCell>&)> finished;
  // Every pair, its cells known or new, in grid order, as soon as all
  // before it are.
  std::function<void(const PairCells&)> pair;
  // Called now and then (at least ten times a second) with the number of
  // pairs given to `pair` so far; false stops the sweep.
  std::function<bool(std::uint64_t)> keep_going;
  // As SweepCalls::fewer_threads.
  std::function<void(unsigned)> fewer_threads;
};

// Trains every cell of the plan not known beforehand, as sweep() above, and
// hands the outputs whole pairs. True when every pair went to `pair`.
bool sweep(const Plan& plan, unsigned threads, const PlanCalls& calls, const BatchTrainer& trainer);
// The fastest trainer for the plan: fastest() under each of its arithmetics.
BatchTrainer fastest(const Plan& plan);

// rates * betas, or nothing when that is over `most`; worked out so that it
// cannot overflow, whatever the width of size_t.
std::optional<std::size_t> cell_count(std::size_t rates, std::size_t betas, std::size_t most);

}  // namespace xor_grid
