#include "engine/sweep.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/pairs_in_order.h"
#include "engine/window.h"
#include "engine/workers.h"
#include "os/thread.h"

namespace xor_grid {

namespace {

// The threads of a sweep share its window; the calling thread leads it.
class SharedWindow {
 public:
  SharedWindow(const Plan& plan, const PlanCalls& calls)
      : calls_(calls), window_(plan.cell_count(), calls.known), pairs_(plan, calls) {}

  std::uint64_t total() const { return window_.total(); }

  // A worker's next batch, once there is one; false when the sweep has
  // none left to give or was stopped.
  bool take(std::uint64_t most, Batch& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_.wait(lock,
                 [&] { return stopped_ || window_.all_handed_out() || window_.may_hand_out(); });
      if (stopped_ || window_.all_handed_out()) {
        return false;
      }
      batch.indices.clear();
      window_.hand_out(most, batch.indices);
      if (!batch.indices.empty()) {
        return true;
      }
    }
  }

  void give_back(const Batch& batch) {
    const std::lock_guard<std::mutex> lock(mutex_);
    bool front = false;
    for (std::size_t k = 0; k < batch.indices.size(); ++k) {
      front = front || batch.indices[k] == window_.passed();
      const bool taken = window_.finish({batch.indices[k], batch.cells[k]});
      assert(taken);  // every cell handed out comes back once
      (void)taken;
    }
    if (front) {
      front_ready_.notify_one();
    }
  }

  // A worker's training threw: the sweep stops, and the calling thread
  // throws it once every thread has ended.
  void fail(std::exception_ptr error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) {
      failure_ = std::move(error);
    }
    stopped_ = true;
    abandon_ = true;
    room_.notify_all();
    front_ready_.notify_one();
  }

  // The calling thread: passes finished and known cells on in grid order,
  // asks whether to go on. True when all were passed on; false when it was
  // stopped or a worker failed.
  bool lead() {
    std::vector<IndexedCell> in_order;
    std::vector<IndexedCell> finished;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // At most a window's cells are passed on at a time: a resumed sweep
      // whose cells are all known would otherwise gather the whole grid here.
      if (window_.pass_on(kWindow, in_order)) {
        room_.notify_all();
      }
      window_.newly_finished(finished);
      const bool all = window_.all_passed();
      const bool failed = failure_ != nullptr;
      lock.unlock();

      if (!finished.empty() && calls_.finished) {
        calls_.finished(finished);
      }
      for (const IndexedCell& c : in_order) {
        pairs_.add(c);
      }
      in_order.clear();
      if (failed) {
        return false;
      }
      const bool go_on = !calls_.keep_going || calls_.keep_going(pairs_.pairs());
      if (all) {
        return true;
      }
      if (!go_on) {
        stop();
        return false;
      }
      lock.lock();
      front_ready_.wait_for(lock, std::chrono::milliseconds(100),
                            [&] { return window_.front_ready() || failure_ != nullptr; });
    }
  }

  // Ends the work: no more cells are taken, those being trained are dropped.
  void stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    abandon_ = true;
    room_.notify_all();
  }

  const std::atomic<bool>& abandoned() const { return abandon_; }

  // Once the threads have ended: what finished after the last look goes to
  // `finished`, then what a worker threw is thrown.
  void end() {
    std::vector<IndexedCell> finished;
    window_.newly_finished(finished);
    if (!finished.empty() && calls_.finished) {
      calls_.finished(finished);
    }
    if (failure_) {
      std::rethrow_exception(failure_);
    }
  }

 private:
  const PlanCalls& calls_;
  std::mutex mutex_;
  std::condition_variable room_;         // the workers wait for a cell to take
  std::condition_variable front_ready_;  // the calling thread waits for the first cell
  ReorderWindow window_;
  PairsInOrder pairs_;  // the calling thread's alone
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> abandon_{false};
};

}  // namespace

bool sweep(const Plan& plan, unsigned threads, const PlanCalls& calls,
           const BatchTrainer& trainer) {
  SharedWindow window(plan, calls);
  const auto count = static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, window.total())));
  const std::uint64_t size = batch_size(plan.limit(), trainer.width);
  std::vector<xor_os::Thread> pool;
  bool all = false;
  try {
    pool = start_threads(count, [&] { work(window, plan, trainer, size, window.abandoned()); });
    if (pool.size() < count && calls.fewer_threads) {
      calls.fewer_threads(static_cast<unsigned>(pool.size()));
    }
    all = window.lead();
  } catch (...) {
    window.stop();
    join_all(pool);
    throw;
  }
  join_all(pool);
  window.end();
  return all;
}

}  // namespace xor_grid
