#include "atlas/points.h"

#include <chrono>
#include <optional>
#include <tuple>
#include <utility>

#include "os/priority.h"
#include "os/signals.h"
#include "os/thread.h"

namespace xor_atlas {

bool PointKey::operator<(const PointKey& o) const {
  return std::tie(tile, i, j) < std::tie(o.tile, o.i, o.j);
}

PointPool::Wait::Wait(PointPool& pool, std::shared_ptr<Job> job)
    : pool_(pool), job_(std::move(job)) {}

PointPool::Wait::~Wait() { pool_.leave(job_); }

std::shared_ptr<const PointAnswers> PointPool::Wait::answers(int ms) {
  std::unique_lock<std::mutex> lock(pool_.mutex_);
  pool_.point_done_.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return job_->done || pool_.stopping_; });
  return job_->done ? job_->answers : nullptr;
}

PointPool::PointPool(unsigned runs) {
  for (unsigned k = 0; k < runs; ++k) {
    try {
      threads_.push_back(xor_os::start_thread([this] { work(); }));
    } catch (const std::exception&) {
      break;  // fewer runs at once, or, with none, points answered 503
    }
  }
}

PointPool::~PointPool() {
  stop();
  for (xor_os::Thread& t : threads_) {
    t.join();
  }
}

void PointPool::stop() {
  const std::lock_guard<std::mutex> lock(mutex_);
  stopping_.store(true);
  work_to_do_.notify_all();
  point_done_.notify_all();
}

std::uint64_t PointPool::trained() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return trained_;
}

std::uint64_t PointPool::abandoned() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return abandoned_;
}

std::unique_ptr<PointPool::Wait> PointPool::want(const PointKey& key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Job>& job = jobs_[key];
  if (!job) {
    job = std::make_shared<Job>();
    job->key = key;
    work_to_do_.notify_one();
  }
  job->asked = ++clock_;
  ++job->waiting;
  job->unwanted.store(false);
  return std::make_unique<Wait>(*this, job);
}

void PointPool::leave(const std::shared_ptr<Job>& job) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (--job->waiting > 0 || job->done) {
    return;
  }
  if (job->running) {
    job->unwanted.store(true);  // its run sees it within a few thousand epochs
  } else {
    jobs_.erase(job->key);
  }
}

// With the lock held: a point trained stays among the jobs, so that it is
// found again, as one of the last kKept.
void PointPool::keep(const std::shared_ptr<Job>& job) {
  kept_.push_front(job);
  if (kept_.size() > kKept) {
    const std::shared_ptr<Job> oldest = kept_.back();
    kept_.pop_back();
    const auto found = jobs_.find(oldest->key);
    if (found != jobs_.end() && found->second == oldest) {
      jobs_.erase(found);
    }
  }
}

std::shared_ptr<PointPool::Job> PointPool::next_job(std::unique_lock<std::mutex>& lock) {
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
      return latest;
    }
    work_to_do_.wait(lock);
  }
}

void PointPool::work() {
  xor_os::lower_this_thread_priority();
  std::unique_lock<std::mutex> lock(mutex_);
  while (const std::shared_ptr<Job> job = next_job(lock)) {
    lock.unlock();
    std::shared_ptr<const PointAnswers> answers;
    if (std::optional<PointAnswers> made =
            point_answers(job->key.tile, job->key.i, job->key.j,
                          [this, &job] { return job->unwanted.load() || stopping_.load(); })) {
      answers = std::make_shared<const PointAnswers>(std::move(*made));
    }
    lock.lock();
    job->running = false;
    if (answers) {
      job->done = true;
      job->answers = answers;
      ++trained_;
      keep(job);
      point_done_.notify_all();
    } else {
      ++abandoned_;
      if (job->waiting == 0 || stopping_) {
        jobs_.erase(job->key);
      }
    }
  }
}

}  // namespace xor_atlas
