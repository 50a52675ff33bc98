/*
 * Trains every pair of rate and beta on a pool of threads and returns the outcomes in a fixed
 * order, whichever thread ran them. Workers claim cell numbers from an atomic counter, while the
 * calling thread reports progress until the finished count, guarded by the mutex, reaches the
 * total.
 */
#include "sweep/sweep.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "network/network.h"

namespace xor_sweep {

const char* state_name(CellState state) {
  constexpr std::array<const char*, 4> kNames = {"nauczona", "limit", "nan", "zastoj"};
  return kNames.at(static_cast<std::size_t>(state));
}

Cell train_cell(double wsp_ucz, double beta, std::int64_t limit) {
  xor_net::Network n;
  n.wsp_ucz = wsp_ucz;
  n.beta = beta;
  xor_net::load(n);
  while (n.epoka < limit) {
    const std::array<double, xor_net::kWeights> before = n.W;
    const bool trained = xor_net::epoch(n);
    // In the order the trainer ends: a breakdown first, then the stop test.
    if (xor_net::broken_down(n)) {
      return {CellState::nan, n.epoka};
    }
    if (trained) {
      return {CellState::trained, n.epoka};
    }
    // Exact equality is meant: an epoch that moved no weight would only be repeated by the next.
    if (n.W == before) {
      return {CellState::stalled, n.epoka};
    }
  }
  return {CellState::limit, limit};
}

std::vector<Cell> sweep(const std::vector<double>& rates, const std::vector<double>& betas,
                        std::int64_t limit, unsigned threads,
                        const std::function<void(std::size_t)>& progress) {
  const std::size_t total = rates.size() * betas.size();
  std::vector<Cell> cells(total, Cell{CellState::limit, 0});
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::mutex mutex;
  std::condition_variable finished;

  auto work = [&] {
    for (std::size_t k = next++; k < total; k = next++) {
      // Betas vary fastest: with 3 betas, k = 7 is rates[2] and betas[1]. The write needs no lock,
      // since each k is claimed once and the vector never grows.
      cells[k] = train_cell(rates[k / betas.size()], betas[k % betas.size()], limit);
      const std::lock_guard<std::mutex> lock(mutex);
      if (++done == total) {
        finished.notify_all();
      }
    }
  };
  std::vector<std::thread> pool;
  // At least one thread, even for threads = 0 or an empty grid, and never more than there are
  // cells.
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
        // Released so that a slow callback does not hold up workers recording their cells.
        lock.unlock();
        progress(now);
        lock.lock();
      }
      // Checked again under the lock just before waiting, so a finish during the callback is not
      // missed.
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

}  // namespace xor_sweep
