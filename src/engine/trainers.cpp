// Threads that train the cells another machine's lead hands out.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/sweep.h"
#include "engine/workers.h"

namespace xor_grid {

struct Trainers::Shared {
  Shared(const Plan& p, const BatchTrainer& t) : plan(p), trainer(t) {}

  // Up to `most` cells given and not yet taken, but no more than this
  // thread's share of them, once there are any; false once the trainers end.
  bool take(std::uint64_t most, Batch& batch) {
    std::unique_lock<std::mutex> lock(mutex);
    given.wait(lock, [&] { return stopped || waiting > 0; });
    if (stopped) {
      return false;
    }
    const std::uint64_t share = std::max<std::uint64_t>(1, waiting / threads);
    batch.indices.clear();
    while (batch.indices.size() < std::min(most, share)) {
      batch.indices.push_back(ranges.front().first++);
      --waiting;
      if (--ranges.front().second == 0) {
        ranges.pop_front();
      }
      if (waiting == 0) {
        break;
      }
    }
    return true;
  }

  void give_back(const Batch& batch) {
    const std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t k = 0; k < batch.indices.size(); ++k) {
      done.push_back({batch.indices[k], batch.cells[k]});
    }
    finished.notify_one();
  }

  // A thread's training threw: finished() throws it.
  void fail(std::exception_ptr error) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!failure) {
      failure = std::move(error);
    }
    finished.notify_one();
  }

  const Plan& plan;
  const BatchTrainer trainer;
  std::uint64_t threads = 1;
  mutable std::mutex mutex;
  std::condition_variable given;                               // the threads wait for a cell
  std::condition_variable finished;                            // finished() waits for a result
  std::deque<std::pair<std::uint64_t, std::uint64_t>> ranges;  // first, count
  std::uint64_t waiting = 0;
  std::vector<IndexedCell> done;
  std::exception_ptr failure;
  bool stopped = false;
  std::atomic<bool> abandon{false};
};

Trainers::Trainers(const Plan& plan, unsigned threads, const BatchTrainer& trainer)
    : shared_(std::make_unique<Shared>(plan, trainer)) {
  Shared& shared = *shared_;
  shared.threads = std::max(1U, threads);
  const std::uint64_t size = batch_size(plan.limit(), trainer.width);
  pool_ = start_threads(std::max(1U, threads), [&shared, size] {
    work(shared, shared.plan, shared.trainer, size, shared.abandon);
  });
  const std::lock_guard<std::mutex> lock(shared.mutex);
  shared.threads = pool_.size();
}

Trainers::~Trainers() {
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopped = true;
    shared_->abandon = true;
  }
  shared_->given.notify_all();
  join_all(pool_);
}

void Trainers::give(std::uint64_t first, std::uint64_t count) {
  if (count == 0) {
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->ranges.emplace_back(first, count);
    shared_->waiting += count;
  }
  shared_->given.notify_all();
}

std::uint64_t Trainers::waiting() const {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->waiting;
}

std::vector<IndexedCell> Trainers::finished(std::chrono::microseconds wait) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->finished.wait_for(lock, wait,
                             [&] { return !shared_->done.empty() || shared_->failure; });
  if (shared_->failure) {
    std::rethrow_exception(shared_->failure);
  }
  std::vector<IndexedCell> cells;
  cells.swap(shared_->done);
  return cells;
}

}  // namespace xor_grid
