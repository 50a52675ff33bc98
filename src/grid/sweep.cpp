#include "grid/sweep.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace xor_grid {

std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress) {
  const std::size_t total = rates.size() * betas.size();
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
  for (unsigned t = 0; t < count; ++t) {
    pool.emplace_back(work);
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
  for (std::thread& t : pool) {
    t.join();
  }
  return cells;
}

}  // namespace xor_grid
