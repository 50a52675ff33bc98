#include "atlas/engine.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/reasons.h"
#include "engine/sweep.h"
#include "os/priority.h"
#include "os/signals.h"
#include "os/thread.h"

namespace xor_atlas {

namespace {

// A fault of the engine's thread leaves nothing to compute the tiles: the
// server ends, saying why, rather than leave every asker waiting.
[[noreturn]] void end_server(const std::exception& error) {
  const std::string text =
      dynamic_cast<const std::bad_alloc*>(&error) != nullptr
          ? std::string("xor_atlas: ") + xor_console::kOutOfMemory + "\n"
          : std::string("xor_atlas: nieoczekiwany blad: ") + error.what() + "\n";
  (void)std::fputs(text.c_str(), stderr);
  (void)std::fflush(stderr);
  // Not exit(): the other threads still run, and no static may end under them.
  std::_Exit(1);
}

// Sketches kept for tiles nobody waits for whole yet: 64 KiB each.
constexpr std::size_t kKeptSketches = 128;

}  // namespace

Engine::Wait::Wait(Engine& engine, std::shared_ptr<Job> job, std::shared_ptr<const Cells> ready,
                   bool sketch)
    : engine_(engine), job_(std::move(job)), ready_(std::move(ready)), sketch_(sketch) {}

Engine::Wait::~Wait() {
  if (job_) {
    engine_.leave(job_, sketch_);
  }
}

std::shared_ptr<const Cells> Engine::Wait::cells(int ms) {
  if (ready_ || !job_) {
    return ready_;
  }
  std::unique_lock<std::mutex> lock(engine_.mutex_);
  engine_.tile_done_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
    return job_->done || (sketch_ && job_->sketch) || engine_.stopping_;
  });
  if (job_->done) {
    ready_ = job_->cells;
  } else if (sketch_ && job_->sketch) {
    ready_ = job_->sketch;
  }
  return ready_;
}

// A thread for points for every six, at least one and at most three.
unsigned Engine::point_runs(unsigned threads) { return std::min(3U, std::max(1U, threads / 6)); }

Engine::Engine(Store& store, unsigned threads)
    : store_(store),
      points_(point_runs(threads)),
      threads_(threads > point_runs(threads) ? threads - point_runs(threads) : threads) {
  worker_ = xor_os::start_thread([this] {
    try {
      work();
    } catch (const std::exception& e) {
      end_server(e);
    }
  });
}

Engine::~Engine() {
  stop();
  if (worker_.running()) {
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
  std::unique_lock<std::mutex> lock(mutex_);
  Counts c = counts_;
  lock.unlock();
  c.cells = cells_trained_.load();
  c.epochs = epochs_trained_.load();
  c.seconds = static_cast<double>(training_us_.load()) / 1e6;
  c.points = points_.trained();
  c.points_abandoned = points_.abandoned();
  return c;
}

std::unique_ptr<Engine::Wait> Engine::want(const TileKey& key, bool sketch) {
  for (;;) {
    std::uint64_t stored = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (std::unique_ptr<Wait> joined = join(key, sketch)) {
        return joined;
      }
      stored = stored_;
    }
    // Read outside the lock, so that a slow disk holds up only those who
    // ask for stored tiles, never the trainers' stop checks nor the jobs.
    if (std::optional<Cells> kept = store_.get(key)) {
      return std::make_unique<Wait>(*this, nullptr, std::make_shared<const Cells>(std::move(*kept)),
                                    sketch);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::unique_ptr<Wait> joined = join(key, sketch)) {
      return joined;
    }
    if (stored_ != stored) {
      continue;  // a tile went to the store meanwhile, maybe this one
    }
    auto job = std::make_shared<Job>();
    job->key = key;
    job->asked = ++clock_;
    job->waiting = 1;
    job->waiting_sketch = sketch ? 1 : 0;
    const auto made = sketches_.find(key);
    if (made != sketches_.end()) {
      job->sketch = made->second.second;
    }
    jobs_.emplace(key, job);
    work_to_do_.notify_one();
    return std::make_unique<Wait>(*this, job, nullptr, sketch);
  }
}

// With the lock held: a wait for the job of `key`, or for a sketch already
// made, when there is one.
std::unique_ptr<Engine::Wait> Engine::join(const TileKey& key, bool sketch) {
  const auto found = jobs_.find(key);
  if (found != jobs_.end()) {
    Job& job = *found->second;
    if (sketch && job.sketch) {
      return std::make_unique<Wait>(*this, nullptr, job.sketch, true);
    }
    job.asked = ++clock_;
    ++job.waiting;
    job.waiting_sketch += sketch ? 1 : 0;
    work_to_do_.notify_one();  // its sketch made, it may now be wanted whole
    return std::make_unique<Wait>(*this, found->second, nullptr, sketch);
  }
  const auto made = sketches_.find(key);
  if (sketch && made != sketches_.end()) {
    return std::make_unique<Wait>(*this, nullptr, made->second.second, true);
  }
  return nullptr;
}

void Engine::leave(const std::shared_ptr<Job>& job, bool sketch) {
  const std::lock_guard<std::mutex> lock(mutex_);
  --job->waiting;
  job->waiting_sketch -= sketch ? 1 : 0;
  if (job->waiting == 0 && !job->running && !job->done) {
    jobs_.erase(job->key);
  }
}

bool Engine::still_wanted(const Job& job, bool sketch) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return (sketch ? job.waiting > 0 : job.waiting > job.waiting_sketch) && !stopping_;
}

void Engine::keep_sketch(const TileKey& key, const std::shared_ptr<const Cells>& sketch) {
  sketches_[key] = {++clock_, sketch};
  if (sketches_.size() > kKeptSketches) {
    auto oldest = sketches_.begin();
    for (auto s = sketches_.begin(); s != sketches_.end(); ++s) {
      if (s->second.first < oldest->second.first) {
        oldest = s;
      }
    }
    sketches_.erase(oldest);
  }
}

// The sketches of every tile waited for come first, the one asked for last
// first; then the tiles waited for whole, likewise.
std::shared_ptr<Engine::Job> Engine::next_job(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping_) {
      return nullptr;
    }
    std::shared_ptr<Job> latest;
    bool latest_sketch = false;
    for (const auto& [key, job] : jobs_) {
      const bool sketch = !job->sketch;
      if (job->running || job->done || (!sketch && job->waiting <= job->waiting_sketch)) {
        continue;
      }
      if (!latest || (sketch && !latest_sketch) ||
          (sketch == latest_sketch && job->asked > latest->asked)) {
        latest = job;
        latest_sketch = sketch;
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

std::shared_ptr<Cells> Engine::train(const Job& job, bool sketch) {
  auto cells = std::make_shared<Cells>();
  cells->reserve(sketch ? kSketchCells : kCells);
  xor_grid::PlanCalls calls;
  calls.pair = [&cells](const xor_grid::PairCells& p) { cells->push_back(p.answer()); };
  calls.keep_going = [this, &job, sketch](std::uint64_t /*pairs*/) {
    return still_wanted(job, sketch);
  };
  calls.finished = [this](const std::vector<xor_grid::IndexedCell>& c) {
    std::uint64_t epochs = 0;
    for (const xor_grid::IndexedCell& cell : c) {
      epochs += static_cast<std::uint64_t>(cell.cell.epochs);
    }
    cells_trained_ += c.size();
    epochs_trained_ += epochs;
  };
  std::uint64_t next_known = 0;
  if (!sketch) {
    // The sketch's cells are the tile's: they are not trained again.
    calls.known = [&job, &next_known]() -> std::optional<xor_grid::IndexedCell> {
      if (next_known == kSketchCells) {
        return std::nullopt;
      }
      const std::uint64_t k = next_known++;
      return xor_grid::IndexedCell{tile_cell_of_sketch(k), (*job.sketch)[k]};
    };
  }
  const xor_grid::Plan plan = tile_plan(job.key, sketch);
  const auto began = std::chrono::steady_clock::now();
  bool all = false;
  try {
    all = xor_grid::sweep(plan, threads_, calls, xor_grid::fastest());
  } catch (const std::system_error&) {
    all = false;  // no thread could be started: the tile waits for another try
  }
  training_us_ += std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - began)
                      .count();
  return all ? cells : nullptr;
}

void Engine::work() {
  // The trainers inherit this thread's lower priority, so that the threads
  // answering requests stay quick however busy the cores are.
  xor_os::lower_this_thread_priority();
  std::unique_lock<std::mutex> lock(mutex_);
  while (const std::shared_ptr<Job> job = next_job(lock)) {
    // Only this thread sets a job's sketch, so it reads it without the lock.
    const bool sketch = !job->sketch;
    lock.unlock();
    const std::shared_ptr<Cells> cells = train(*job, sketch);
    if (cells && !sketch) {
      (void)store_.put(job->key, *cells);
    }
    lock.lock();
    job->running = false;
    counts_.training = false;
    if (!cells) {
      ++counts_.dropped;
      if (job->waiting == 0 || stopping_) {
        jobs_.erase(job->key);
      }
    } else if (sketch) {
      job->sketch = cells;
      keep_sketch(job->key, cells);
      tile_done_.notify_all();
      if (job->waiting == 0) {
        jobs_.erase(job->key);
      }
    } else {
      ++stored_;  // tried, at least: an asker who missed it in the store looks again
      job->done = true;
      job->cells = cells;
      ++counts_.computed;
      jobs_.erase(job->key);
      sketches_.erase(job->key);
      tile_done_.notify_all();
    }
  }
}

}  // namespace xor_atlas
