// The engine reads the store outside its own lock: while a read hangs (a
// slow disk), the engine's counts, other tiles' jobs and their stop checks
// go on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "atlas/engine.h"
#include "atlas/store.h"

namespace {

// A store whose reads wait until the test lets them go.
class HangingStore : public xor_atlas::Store {
 public:
  std::optional<xor_atlas::Cells> get(const xor_atlas::TileKey&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    return std::nullopt;
  }
  void wait_until_inside() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return inside_; });
  }
  void let_go() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool open_ = false;
};

TEST(AtlasEngine, ReadsTheStoreOutsideItsLock) {
  HangingStore store;
  xor_atlas::Engine engine(store, 1);
  std::thread asker([&engine] { (void)engine.want({100, 0, 0, 0}); });
  store.wait_until_inside();
  // Asked in a thread of its own, so that a lock held across the read
  // fails the test instead of hanging it.
  auto counts = std::async(std::launch::async, [&engine] { return engine.counts().computed; });
  const bool answered = counts.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  store.let_go();
  asker.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(counts.get(), 0U);
}

}  // namespace
