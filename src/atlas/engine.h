// Tiles computed on demand by the sweep's own engine on all cores, one at a
// time: the one asked for most recently first (the page asks only for the
// tiles in view), a tile asked for twice computed once, and a tile nobody
// waits for any more dropped, its training stopped within a tenth of a
// second. Finished tiles go to the store, and are served from there.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "atlas/points.h"
#include "atlas/store.h"
#include "atlas/tile.h"

namespace xor_atlas {

class Engine {
  struct Job;

 public:
  // A wait for one tile; leaving it (the asker gone) lets the tile go.
  class Wait {
   public:
    Wait(Engine& engine, std::shared_ptr<Job> job, std::shared_ptr<const Cells> ready);
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    Wait(Wait&&) = delete;
    Wait& operator=(Wait&&) = delete;
    ~Wait();
    // The cells, once they are there; nothing yet after `ms` milliseconds,
    // or when the engine stops.
    std::shared_ptr<const Cells> cells(int ms);

   private:
    Engine& engine_;
    std::shared_ptr<Job> job_;
    std::shared_ptr<const Cells> ready_;
  };

  // `threads` train, tiles and points together: a few of them points, one
  // at least (with one thread, a point's run beside the tile's).
  Engine(Store& store, unsigned threads);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  Engine(Engine&&) = delete;
  Engine& operator=(Engine&&) = delete;
  ~Engine();

  std::unique_ptr<Wait> want(const TileKey& key);
  PointPool& points() { return points_; }
  // No more tiles; the one being trained is dropped.
  void stop();
  // Tiles trained to the end since the start, those dropped on the way,
  // and whether one is being trained now.
  struct Counts {
    std::uint64_t computed = 0;
    std::uint64_t dropped = 0;
    bool training = false;
    std::uint64_t points = 0;            // runs of single points trained
    std::uint64_t points_abandoned = 0;  // and stopped, nobody waiting
  };
  Counts counts() const;

 private:
  struct Job {
    TileKey key;
    std::uint64_t asked = 0;  // when it was last asked for
    int waiting = 0;
    bool running = false;
    bool done = false;
    std::shared_ptr<const Cells> cells;
  };
  void work();
  std::shared_ptr<Job> next_job(std::unique_lock<std::mutex>& lock);
  bool still_wanted(const Job& job);
  void leave(const std::shared_ptr<Job>& job);
  std::unique_ptr<Wait> join(const TileKey& key);

  static unsigned point_runs(unsigned threads);

  Store& store_;
  PointPool points_;
  unsigned threads_;  // of them, those that train tiles
  mutable std::mutex mutex_;
  std::condition_variable work_to_do_;
  std::condition_variable tile_done_;
  std::map<TileKey, std::shared_ptr<Job>> jobs_;
  std::uint64_t clock_ = 0;
  std::uint64_t stored_ = 0;  // tiles finished and given to the store
  Counts counts_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace xor_atlas
