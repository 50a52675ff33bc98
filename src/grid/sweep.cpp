#include "grid/sweep.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace xor_grid {

namespace {

// Joins the threads however the sweep ends, since a thread still joinable
// when destroyed ends the program.
class Joined {
 public:
  explicit Joined(std::vector<std::thread>& threads) : threads_(threads) {}
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;
  Joined(Joined&&) = delete;
  Joined& operator=(Joined&&) = delete;
  ~Joined() {
    for (std::thread& t : threads_) {
      if (t.joinable()) {
        t.join();
      }
    }
  }

 private:
  std::vector<std::thread>& threads_;
};

}  // namespace

std::optional<std::size_t> cell_count(std::size_t rates, std::size_t betas, std::size_t most) {
  if (betas != 0 && rates > most / betas) {
    return std::nullopt;
  }
  return rates * betas;
}

std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress, unsigned* started) {
  const std::optional<std::size_t> count_of_cells =
      cell_count(rates.size(), betas.size(), std::numeric_limits<std::size_t>::max());
  if (!count_of_cells) {
    throw std::length_error("the grid has more cells than memory can hold");
  }
  const std::size_t total = *count_of_cells;
  std::vector<Cell> cells(total, Cell{State::limit, 0});
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::mutex mutex;
  std::condition_variable finished;

  auto work = [&] {
    for (std::size_t k = next++; k < total; k = next++) {
      cells[k] = xor_run::train(rates[k / betas.size()], betas[k % betas.size()], limit);
      const std::lock_guard<std::mutex> lock(mutex);
      if (++done == total) {
        finished.notify_all();
      }
    }
  };
  std::vector<std::thread> pool;
  const auto count =
      static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, total)));
  pool.reserve(count);
  const Joined joined(pool);
  for (unsigned t = 0; t < count; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::exception&) {
      // No more threads to be had (std::system_error, or no memory for one).
      break;
    }
  }
  if (started != nullptr) {
    *started = pool.empty() ? 1 : static_cast<unsigned>(pool.size());
  }
  if (pool.empty()) {
    work();
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (progress) {
        const std::size_t now = done;
        lock.unlock();
        progress(now);
        lock.lock();
      }
      if (done == total) {
        break;
      }
      finished.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  return cells;
}

}  // namespace xor_grid
