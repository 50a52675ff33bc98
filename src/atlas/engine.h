// Tiles computed on demand by the sweep's own engine on all cores, one at a
// time: the one asked for most recently first (the page asks only for the
// tiles in view), a tile asked for twice computed once, and a tile nobody
// waits for any more dropped, its training stopped within a tenth of a
// second. Finished tiles go to the store, and are served from there.
// Every tile is trained in two stages: first its sketch, every fourth row
// and column of its cells, for all tiles waited for before any is finished,
// then its other cells, the sketch's taken as known, so that no cell is
// trained twice and the finished tile is the same as in one go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "atlas/points.h"
#include "atlas/store.h"
#include "atlas/tile.h"
#include "os/thread.h"

namespace xor_atlas {

class Engine {
  struct Job;

 public:
  // A wait for one tile; leaving it (the asker gone) lets the tile go.
  class Wait {
   public:
    Wait(Engine& engine, std::shared_ptr<Job> job, std::shared_ptr<const Cells> ready,
         bool sketch = false);
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    Wait(Wait&&) = delete;
    Wait& operator=(Wait&&) = delete;
    ~Wait();
    // The cells, once they are there (for a sketch, its kSketchCells or the
    // whole tile's, whichever comes first); nothing yet after `ms`
    // milliseconds, or when the engine stops.
    std::shared_ptr<const Cells> cells(int ms);

   private:
    Engine& engine_;
    std::shared_ptr<Job> job_;
    std::shared_ptr<const Cells> ready_;
    bool sketch_;
  };

  // `threads` train, tiles and points together: a few of them points, one
  // at least (with one thread, a point's run beside the tile's).
  Engine(Store& store, unsigned threads);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  Engine(Engine&&) = delete;
  Engine& operator=(Engine&&) = delete;
  ~Engine();

  // A wait for the tile, or only for its sketch.
  std::unique_ptr<Wait> want(const TileKey& key, bool sketch = false);
  PointPool& points() { return points_; }
  // No more tiles; the one being trained is dropped.
  void stop();
  // Tiles trained to the end since the start, those dropped on the way,
  // and whether one is being trained now.
  // Also the cells trained (sketches' too), their epochs and the seconds
  // spent training them, for the page's estimates.
  struct Counts {
    std::uint64_t computed = 0;
    std::uint64_t dropped = 0;
    bool training = false;
    std::uint64_t points = 0;            // runs of single points trained
    std::uint64_t points_abandoned = 0;  // and stopped, nobody waiting
    std::uint64_t cells = 0;
    std::uint64_t epochs = 0;
    double seconds = 0;
  };
  Counts counts() const;

 private:
  struct Job {
    TileKey key;
    std::uint64_t asked = 0;  // when it was last asked for
    int waiting = 0;          // all who wait, for the sketch or the tile
    int waiting_sketch = 0;   // of them, those who wait for the sketch alone
    bool running = false;
    bool done = false;
    std::shared_ptr<const Cells> sketch;
    std::shared_ptr<const Cells> cells;
  };
  void work();
  // One stage of a job: its sketch, or the rest of its cells; nothing when
  // it was stopped.
  std::shared_ptr<Cells> train(const Job& job, bool sketch);
  void keep_sketch(const TileKey& key, const std::shared_ptr<const Cells>& sketch);
  std::shared_ptr<Job> next_job(std::unique_lock<std::mutex>& lock);
  bool still_wanted(const Job& job, bool sketch);
  void leave(const std::shared_ptr<Job>& job, bool sketch);
  std::unique_ptr<Wait> join(const TileKey& key, bool sketch);

  static unsigned point_runs(unsigned threads);

  Store& store_;
  PointPool points_;
  unsigned threads_;  // of them, those that train tiles
  mutable std::mutex mutex_;
  std::condition_variable work_to_do_;
  std::condition_variable tile_done_;
  std::map<TileKey, std::shared_ptr<Job>> jobs_;
  // Sketches whose tile nobody waits for yet, most recently made last, so
  // that the page's request for the whole tile, which comes after, finds it.
  std::map<TileKey, std::pair<std::uint64_t, std::shared_ptr<const Cells>>> sketches_;
  std::atomic<std::uint64_t> cells_trained_{0};
  std::atomic<std::uint64_t> epochs_trained_{0};
  std::atomic<std::int64_t> training_us_{0};
  std::uint64_t clock_ = 0;
  std::uint64_t stored_ = 0;  // tiles finished and given to the store
  Counts counts_;
  bool stopping_ = false;
  xor_os::Thread worker_;
};

}  // namespace xor_atlas
