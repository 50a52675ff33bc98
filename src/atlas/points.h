// The runs of single points the page's panel asks for (/punkt, /krzywa,
// /powierzchnia), trained by a few threads of the trainers' own, at their
// lower priority: the latest asked first, a point asked again (its three
// answers come from one run) computed once, and a run nobody waits for any
// more stopped within a few thousand epochs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "atlas/render.h"
#include "atlas/tile.h"
#include "os/thread.h"

namespace xor_atlas {

struct PointKey {
  TileKey tile;
  int i = 0;
  int j = 0;
  bool operator<(const PointKey& o) const;
};

class PointPool {
  struct Job;

 public:
  // A wait for one point; leaving it (the asker gone) lets the run go.
  class Wait {
   public:
    Wait(PointPool& pool, std::shared_ptr<Job> job);
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    Wait(Wait&&) = delete;
    Wait& operator=(Wait&&) = delete;
    ~Wait();
    // The answers, once they are there; nothing yet after `ms`
    // milliseconds, or when the pool stops.
    std::shared_ptr<const PointAnswers> answers(int ms);

   private:
    PointPool& pool_;
    std::shared_ptr<Job> job_;
  };

  // Points that are remembered once trained, for the panel's three asks.
  static constexpr std::size_t kKept = 16;

  explicit PointPool(unsigned runs);
  PointPool(const PointPool&) = delete;
  PointPool& operator=(const PointPool&) = delete;
  PointPool(PointPool&&) = delete;
  PointPool& operator=(PointPool&&) = delete;
  ~PointPool();

  std::unique_ptr<Wait> want(const PointKey& key);
  void stop();
  // Runs trained to their end, and runs stopped because nobody waited.
  std::uint64_t trained() const;
  std::uint64_t abandoned() const;

 private:
  struct Job {
    PointKey key;
    std::uint64_t asked = 0;
    int waiting = 0;
    bool running = false;
    bool done = false;
    std::atomic<bool> unwanted{false};
    std::shared_ptr<const PointAnswers> answers;
  };
  void work();
  std::shared_ptr<Job> next_job(std::unique_lock<std::mutex>& lock);
  void leave(const std::shared_ptr<Job>& job);
  void keep(const std::shared_ptr<Job>& job);

  mutable std::mutex mutex_;
  std::condition_variable work_to_do_;
  std::condition_variable point_done_;
  std::map<PointKey, std::shared_ptr<Job>> jobs_;
  std::list<std::shared_ptr<Job>> kept_;  // trained, the latest first
  std::uint64_t clock_ = 0;
  std::uint64_t trained_ = 0;
  std::uint64_t abandoned_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<xor_os::Thread> threads_;
};

}  // namespace xor_atlas
