// What the threads of a sweep and of Trainers share: how they are started
// and what each of them does.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <system_error>
#include <vector>

#include "engine/sweep.h"
#include "os/thread.h"

namespace xor_grid {

// Up to `count` threads running `body`: as many as the system gives, at
// least one or std::system_error.
inline std::vector<xor_os::Thread> start_threads(unsigned count,
                                                 const std::function<void()>& body) {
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

// Waits for every thread of the pool to end.
inline void join_all(std::vector<xor_os::Thread>& pool) {
  for (xor_os::Thread& t : pool) {
    t.join();
  }
}

// One thread's work: batches of up to `size` cells taken from `cells`,
// trained, handed back, until it has none to give or the work is
// abandoned. `Cells` has take(most, batch), which waits for cells and is
// false when there will be none, give_back(batch), and fail(error), told
// what the trainer threw; the thread then stops.
template <typename Cells>
void work(Cells& cells, const Plan& plan, const BatchTrainer& trainer, std::uint64_t size,
          const std::atomic<bool>& abandon) {
  try {
    Batch batch;
    while (cells.take(size, batch)) {
      batch.cells.assign(batch.indices.size(), Cell{State::limit, 0});
      if (!trainer.train(plan, batch, abandon)) {
        return;
      }
      cells.give_back(batch);
    }
  } catch (...) {
    cells.fail(std::current_exception());
  }
}

}  // namespace xor_grid
