#include "engine/sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/window.h"
#include "os/signals.h"
#include "os/thread.h"

namespace xor_grid {

namespace {

// Up to `count` threads running `body`: as many as the system gives, at
// least one or std::system_error.
std::vector<xor_os::Thread> start_threads(unsigned count, const std::function<void()>& body) {
  std::vector<xor_os::Thread> pool;
  // Room for all first: a thread started must never be dropped unjoined by
  // a failed push_back.
  pool.reserve(count);
  for (unsigned t = 0; t < count; ++t) {
    try {
      // Ending signals stay blocked in the workers: their handler runs on
      // the main thread alone.
      pool.push_back(xor_os::start_thread(body));
    } catch (const std::exception& e) {
      // A refused thread is a system_error, or bad_alloc when its state
      // cannot be allocated; go on with the threads there are. Without any,
      // nothing can be done.
      if (pool.empty()) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                e.what());
      }
      break;
    }
  }
  return pool;
}

// One thread's work: batches of up to `size` cells taken from `cells`,
// trained, handed back, until it has none to give or the work is
// abandoned. `Cells` has take(most, batch), which waits for cells and is
// false when there will be none, and give_back(batch).
template <typename Cells>
void work(Cells& cells, const Pairs& pairs, const BatchTrainer& trainer, std::uint64_t size,
          const std::atomic<bool>& abandon) {
  Batch batch;
  while (cells.take(size, batch)) {
    batch.cells.assign(batch.indices.size(), Cell{State::limit, 0});
    if (!trainer.train(pairs, batch, abandon)) {
      return;
    }
    cells.give_back(batch);
  }
}

// The threads of a sweep share its window; the calling thread leads it.
class SharedWindow {
 public:
  SharedWindow(const Pairs& pairs, const SweepCalls& calls)
      : calls_(calls), window_(pairs.cell_count(), calls.known) {}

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
      window_.finish({batch.indices[k], batch.cells[k]});
    }
    if (front) {
      front_ready_.notify_one();
    }
  }

  // The calling thread: passes finished and known cells on in grid order,
  // asks whether to go on. True when all were passed on.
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
      const std::uint64_t passed = window_.passed();
      lock.unlock();

      if (!finished.empty() && calls_.finished) {
        calls_.finished(finished);
      }
      if (calls_.in_order) {
        for (const IndexedCell& c : in_order) {
          calls_.in_order(c);
        }
      }
      in_order.clear();
      const bool go_on = !calls_.keep_going || calls_.keep_going(passed);
      if (passed == total()) {
        return true;
      }
      if (!go_on) {
        stop();
        return false;
      }
      lock.lock();
      front_ready_.wait_for(lock, std::chrono::milliseconds(100),
                            [&] { return window_.front_ready(); });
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

  // What finished after the last look, once the threads have ended.
  void pass_on_the_rest() {
    std::vector<IndexedCell> finished;
    window_.newly_finished(finished);
    if (!finished.empty() && calls_.finished) {
      calls_.finished(finished);
    }
  }

 private:
  const SweepCalls& calls_;
  std::mutex mutex_;
  std::condition_variable room_;         // the workers wait for a cell to take
  std::condition_variable front_ready_;  // the calling thread waits for the first cell
  ReorderWindow window_;
  bool stopped_ = false;
  std::atomic<bool> abandon_{false};
};

}  // namespace

bool sweep(const std::vector<double>& rates, const std::vector<double>& betas, std::int64_t limit,
           unsigned threads, const SweepCalls& calls, const BatchTrainer& trainer) {
  return sweep(Pairs{rates, betas, limit}, threads, calls, trainer);
}

bool sweep(const Pairs& pairs, unsigned threads, const SweepCalls& calls,
           const BatchTrainer& trainer) {
  const std::int64_t limit = pairs.limit;
  SharedWindow window(pairs, calls);
  const auto count = static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, window.total())));
  const std::uint64_t size = batch_size(limit, trainer.width);
  std::vector<xor_os::Thread> pool =
      start_threads(count, [&] { work(window, pairs, trainer, size, window.abandoned()); });
  if (pool.size() < count && calls.fewer_threads) {
    calls.fewer_threads(static_cast<unsigned>(pool.size()));
  }
  bool all = false;
  try {
    all = window.lead();
  } catch (...) {
    window.stop();
    for (xor_os::Thread& t : pool) {
      t.join();
    }
    throw;
  }
  for (xor_os::Thread& t : pool) {
    t.join();
  }
  window.pass_on_the_rest();
  return all;
}

std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress) {
  std::vector<Cell> cells;
  cells.reserve(rates.size() * betas.size());
  SweepCalls calls;
  calls.in_order = [&cells](const IndexedCell& c) { cells.push_back(c.cell); };
  calls.keep_going = [&progress](std::uint64_t done) {
    if (progress) {
      progress(static_cast<std::size_t>(done));
    }
    return true;
  };
  sweep(rates, betas, limit, threads, calls);
  return cells;
}

struct Trainers::Shared {
  Shared(const std::vector<double>& r, const std::vector<double>& b, std::int64_t l,
         const BatchTrainer& t)
      : rates(r), betas(b), pairs{rates, betas, l}, trainer(t) {}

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

  const std::vector<double>& rates;
  const std::vector<double>& betas;
  const Pairs pairs;
  const BatchTrainer trainer;
  std::uint64_t threads = 1;
  mutable std::mutex mutex;
  std::condition_variable given;                               // the threads wait for a cell
  std::condition_variable finished;                            // finished() waits for a result
  std::deque<std::pair<std::uint64_t, std::uint64_t>> ranges;  // first, count
  std::uint64_t waiting = 0;
  std::vector<IndexedCell> done;
  bool stopped = false;
  std::atomic<bool> abandon{false};
};

Trainers::Trainers(const std::vector<double>& rates, const std::vector<double>& betas,
                   std::int64_t limit, unsigned threads, const BatchTrainer& trainer)
    : shared_(std::make_unique<Shared>(rates, betas, limit, trainer)) {
  Shared& shared = *shared_;
  shared.threads = std::max(1U, threads);
  const std::uint64_t size = batch_size(limit, trainer.width);
  pool_ = start_threads(std::max(1U, threads), [&shared, size] {
    work(shared, shared.pairs, shared.trainer, size, shared.abandon);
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
  for (xor_os::Thread& t : pool_) {
    t.join();
  }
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
  shared_->finished.wait_for(lock, wait, [&] { return !shared_->done.empty(); });
  std::vector<IndexedCell> cells;
  cells.swap(shared_->done);
  return cells;
}

std::optional<std::size_t> cell_count(std::size_t rates, std::size_t betas, std::size_t most) {
  if (betas != 0 && rates > most / betas) {
    return std::nullopt;
  }
  return rates * betas;
}

}  // namespace xor_grid
