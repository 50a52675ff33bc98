#include "atlas/engine.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "grid/sinks.h"
#include "grid/sweep.h"
#include "os/priority.h"
#include "os/signals.h"

namespace xor_atlas {

namespace {

// The tile's cells as the sweep hands them on, in grid order.
class TileCells : public xor_grid::Sink {
 public:
  TileCells() { cells_->reserve(kCells); }
  void add(const xor_grid::IndexedCell& c) override { cells_->push_back(c.cell); }
  std::shared_ptr<Cells> take() { return std::move(cells_); }

 private:
  std::shared_ptr<Cells> cells_ = std::make_shared<Cells>();
};

}  // namespace

Engine::Wait::Wait(Engine& engine, std::shared_ptr<Job> job, std::shared_ptr<const Cells> ready)
    : engine_(engine), job_(std::move(job)), ready_(std::move(ready)) {}

Engine::Wait::~Wait() {
  if (job_) {
    engine_.leave(job_);
  }
}

std::shared_ptr<const Cells> Engine::Wait::cells(int ms) {
  if (ready_ || !job_) {
    return ready_;
  }
  std::unique_lock<std::mutex> lock(engine_.mutex_);
  engine_.tile_done_.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return job_->done || engine_.stopping_; });
  if (job_->done) {
    ready_ = job_->cells;
  }
  return ready_;
}

// A thread for points for every six, at least one and at most three.
unsigned Engine::point_runs(unsigned threads) { return std::min(3U, std::max(1U, threads / 6)); }

Engine::Engine(Store& store, unsigned threads)
    : store_(store),
      points_(point_runs(threads)),
      threads_(threads > point_runs(threads) ? threads - point_runs(threads) : threads) {
  worker_ = xor_os::start_thread([this] { work(); });
}

Engine::~Engine() {
  stop();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void Engine::stop() {
  points_.stop();
  const std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  work_to_do_.notify_all();
  tile_done_.notify_all();
}

Engine::Counts Engine::counts() const {
  Counts c;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    c = counts_;
  }
  c.points = points_.trained();
  c.points_abandoned = points_.abandoned();
  return c;
}

std::unique_ptr<Engine::Wait> Engine::want(const TileKey& key) {
  for (;;) {
    std::uint64_t stored = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (std::unique_ptr<Wait> joined = join(key)) {
        return joined;
      }
      stored = stored_;
    }
    // Read outside the lock, so that a slow disk holds up only those who
    // ask for stored tiles, never the trainers' stop checks nor the jobs.
    if (std::optional<Cells> kept = store_.get(key)) {
      return std::make_unique<Wait>(*this, nullptr,
                                    std::make_shared<const Cells>(std::move(*kept)));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::unique_ptr<Wait> joined = join(key)) {
      return joined;
    }
    if (stored_ != stored) {
      continue;  // a tile went to the store meanwhile, maybe this one
    }
    auto job = std::make_shared<Job>();
    job->key = key;
    job->asked = ++clock_;
    job->waiting = 1;
    jobs_.emplace(key, job);
    work_to_do_.notify_one();
    return std::make_unique<Wait>(*this, job, nullptr);
  }
}

// With the lock held: a wait for the job of `key`, when there is one.
std::unique_ptr<Engine::Wait> Engine::join(const TileKey& key) {
  const auto found = jobs_.find(key);
  if (found == jobs_.end()) {
    return nullptr;
  }
  found->second->asked = ++clock_;
  ++found->second->waiting;
  return std::make_unique<Wait>(*this, found->second, nullptr);
}

void Engine::leave(const std::shared_ptr<Job>& job) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (--job->waiting == 0 && !job->running && !job->done) {
    jobs_.erase(job->key);
  }
}

bool Engine::still_wanted(const Job& job) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return job.waiting > 0 && !stopping_;
}

std::shared_ptr<Engine::Job> Engine::next_job(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping_) {
      return nullptr;
    }
    std::shared_ptr<Job> latest;
    for (const auto& [key, job] : jobs_) {
      if (!job->running && !job->done && (!latest || job->asked > latest->asked)) {
        latest = job;
      }
    }
    if (latest) {
      latest->running = true;
      counts_.training = true;
      return latest;
    }
    work_to_do_.wait(lock);
  }
}

void Engine::work() {
  // The trainers inherit this thread's lower priority, so that the threads
  // answering requests stay quick however busy the cores are.
  xor_os::lower_this_thread_priority();
  std::unique_lock<std::mutex> lock(mutex_);
  while (const std::shared_ptr<Job> job = next_job(lock)) {
    lock.unlock();
    TileCells sink;
    const xor_grid::SweepCalls calls =
        xor_grid::calls_to({&sink}, [this, &job] { return !still_wanted(*job); });
    bool all = false;
    try {
      all = xor_grid::sweep(xor_grid::values_of(tile_rates(job->key)),
                            xor_grid::values_of(tile_betas(job->key)), job->key.limit, threads_,
                            calls);
    } catch (const std::exception&) {
      all = false;  // no thread could be started: the tile waits for another try
    }
    const std::shared_ptr<Cells> cells = sink.take();
    if (all) {
      (void)store_.put(job->key, *cells);
    }
    lock.lock();
    job->running = false;
    counts_.training = false;
    if (all) {
      ++stored_;  // tried, at least: an asker who missed it in the store looks again
      job->done = true;
      job->cells = cells;
      ++counts_.computed;
      jobs_.erase(job->key);
      tile_done_.notify_all();
    } else {
      ++counts_.dropped;
      if (job->waiting == 0 || stopping_) {
        jobs_.erase(job->key);
      }
    }
  }
}

}  // namespace xor_atlas
