#include "grid/sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace xor_grid {

namespace {

// Thrown out of a run that a stopped sweep no longer needs.
struct Abandoned {};

// Cell `index` of the grid, trained as the trainer would train its pair;
// nothing when `abandon` was set while it ran.
std::optional<Cell> train_cell(const std::vector<double>& rates, const std::vector<double>& betas,
                               std::int64_t limit, std::uint64_t index,
                               const std::atomic<bool>& abandon) {
  try {
    return xor_run::train(rates[static_cast<std::size_t>(index / betas.size())],
                          betas[static_cast<std::size_t>(index % betas.size())], limit,
                          [&abandon](const xor_net::Network& n) {
                            if ((n.epoka & 1023) == 0 && abandon.load(std::memory_order_relaxed)) {
                              throw Abandoned{};
                            }
                          });
  } catch (const Abandoned&) {
    return std::nullopt;
  }
}

// Up to `count` threads running `body`: as many as the system gives, at
// least one or std::system_error.
std::vector<std::thread> start_threads(unsigned count, const std::function<void()>& body) {
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < count; ++t) {
    try {
      pool.emplace_back(body);
    } catch (const std::system_error&) {
      // Go on with the threads there are; without any, nothing can be done.
      if (pool.empty()) {
        throw;
      }
      break;
    }
  }
  return pool;
}

// The cells between the first not yet passed on and kWindow beyond it, each
// in slot index % kWindow, and the counters the threads share.
class Window {
 public:
  Window(const std::vector<double>& rates, const std::vector<double>& betas, std::int64_t limit,
         const SweepCalls& calls)
      : rates_(rates),
        betas_(betas),
        limit_(limit),
        calls_(calls),
        total_(static_cast<std::uint64_t>(rates.size()) * betas.size()),
        slots_(static_cast<std::size_t>(std::min(kWindow, total_))) {}

  std::uint64_t total() const { return total_; }

  // One worker thread: takes the next cell that is neither known nor taken,
  // trains it, puts it in its slot; until none is left or the sweep stops.
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_.wait(lock, [&] {
        return stopped_ || next_ >= total_ || (next_ < passed_ + kWindow && next_ < known_at_);
      });
      if (stopped_ || next_ >= total_) {
        return;
      }
      // Known cells, put in their slots by the calling thread, perhaps
      // passed on already.
      if (next_ < passed_) {
        next_ = passed_;
        continue;
      }
      if (slot(next_).ready) {
        ++next_;
        continue;
      }
      const std::uint64_t k = next_++;
      lock.unlock();
      const std::optional<Cell> cell = train_cell(rates_, betas_, limit_, k, abandon_);
      if (!cell) {
        return;
      }
      lock.lock();
      slot(k) = {*cell, true};
      fresh_.push_back({k, *cell});
      if (k == passed_) {
        front_ready_.notify_one();
      }
    }
  }

  // The calling thread: puts known cells in their slots, passes finished
  // cells on in order, asks whether to go on. True when all were passed on.
  bool lead() {
    std::optional<IndexedCell> known = calls_.known ? calls_.known() : std::nullopt;
    std::vector<IndexedCell> in_order;
    std::vector<IndexedCell> finished;
    std::unique_lock<std::mutex> lock(mutex_);
    known_at_ = known ? known->index : total_;
    for (bool any = true;; any = false) {
      // At most a window's cells are passed on at a time: a resumed sweep
      // whose cells are all known would otherwise gather the whole grid here.
      bool moved = true;
      while (moved && in_order.size() < kWindow) {
        moved = false;
        for (; passed_ < total_ && slot(passed_).ready && in_order.size() < kWindow; ++passed_) {
          in_order.push_back({passed_, slot(passed_).cell});
          slot(passed_).ready = false;
          moved = true;
        }
        for (; known && known->index < passed_ + kWindow; known = calls_.known()) {
          // Known cells come in increasing order; any other is not taken.
          if (known->index >= known_at_ && known->index < total_) {
            slot(known->index) = {known->cell, true};
            moved = true;
          }
          known_at_ = known->index + 1;
        }
        known_at_ = known ? std::max(known_at_, known->index) : total_;
        any = any || moved;
      }
      if (any) {
        room_.notify_all();
      }
      finished.swap(fresh_);
      const bool all = passed_ == total_;
      lock.unlock();

      if (!finished.empty() && calls_.finished) {
        calls_.finished(finished);
      }
      for (const IndexedCell& c : in_order) {
        if (calls_.in_order) {
          calls_.in_order(c);
        }
      }
      finished.clear();
      in_order.clear();
      const bool go_on = !calls_.keep_going || calls_.keep_going(passed_);
      if (all) {
        return true;
      }
      if (!go_on) {
        stop();
        return false;
      }
      lock.lock();
      front_ready_.wait_for(lock, std::chrono::milliseconds(100),
                            [&] { return slot(passed_).ready; });
    }
  }

  // Ends the work: no more cells are taken, those being trained are dropped.
  void stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    abandon_ = true;
    room_.notify_all();
  }

  // What finished after the last look, once the threads have ended.
  void pass_on_the_rest() {
    if (!fresh_.empty() && calls_.finished) {
      calls_.finished(fresh_);
    }
    fresh_.clear();
  }

 private:
  struct Slot {
    Cell cell;
    bool ready;
  };

  Slot& slot(std::uint64_t index) { return slots_[static_cast<std::size_t>(index % kWindow)]; }

  const std::vector<double>& rates_;
  const std::vector<double>& betas_;
  std::int64_t limit_;
  const SweepCalls& calls_;
  std::uint64_t total_;
  std::vector<Slot> slots_;

  std::mutex mutex_;
  std::condition_variable room_;         // the workers wait for a cell to take
  std::condition_variable front_ready_;  // the calling thread waits for the first cell
  std::uint64_t next_ = 0;               // the next cell to take
  std::uint64_t passed_ = 0;             // cells passed on in order
  std::uint64_t known_at_ = 0;           // the next known cell not yet in its slot
  bool stopped_ = false;
  std::atomic<bool> abandon_{false};
  std::vector<IndexedCell> fresh_;  // finished, not yet passed to `finished`
};

}  // namespace

bool sweep(const std::vector<double>& rates, const std::vector<double>& betas, std::int64_t limit,
           unsigned threads, const SweepCalls& calls) {
  Window window(rates, betas, limit, calls);
  const auto count = static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, window.total())));
  std::vector<std::thread> pool = start_threads(count, [&window] { window.work(); });
  if (pool.size() < count && calls.fewer_threads) {
    calls.fewer_threads(static_cast<unsigned>(pool.size()));
  }
  bool all = false;
  try {
    all = window.lead();
  } catch (...) {
    window.stop();
    for (std::thread& t : pool) {
      t.join();
    }
    throw;
  }
  for (std::thread& t : pool) {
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
  Shared(const std::vector<double>& r, const std::vector<double>& b, std::int64_t l)
      : rates(r), betas(b), limit(l) {}

  // One thread: the first cell given and not yet taken, trained; until the
  // trainers end.
  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      given.wait(lock, [&] { return stopped || waiting > 0; });
      if (stopped) {
        return;
      }
      const std::uint64_t k = ranges.front().first++;
      if (--ranges.front().second == 0) {
        ranges.pop_front();
      }
      --waiting;
      lock.unlock();
      const std::optional<Cell> cell = train_cell(rates, betas, limit, k, abandon);
      if (!cell) {
        return;
      }
      lock.lock();
      done.push_back({k, *cell});
      finished.notify_one();
    }
  }

  const std::vector<double>& rates;
  const std::vector<double>& betas;
  std::int64_t limit;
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
                   std::int64_t limit, unsigned threads)
    : shared_(std::make_unique<Shared>(rates, betas, limit)),
      pool_(start_threads(std::max(1U, threads), [shared = shared_.get()] { shared->work(); })) {}

Trainers::~Trainers() {
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopped = true;
    shared_->abandon = true;
  }
  shared_->given.notify_all();
  for (std::thread& t : pool_) {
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
