// How the ranks of an MPI sweep keep their threads fed over a slow link,
// and how they notice a rank that has gone. Every rank hears from the lead,
// and the lead from every rank, at least once a kBeat; one silent for
// kSilence (its host dead, or cut off by the network) is taken for lost,
// and the job ends, since an MPI job cannot go on without one of its ranks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/mpi_messages.h"

namespace xor_grid::mpi {

using Clock = std::chrono::steady_clock;

// A word at least this often, cells or not.
constexpr auto kBeat = std::chrono::seconds(1);
// Silence this long ends the job: five beats missed, far more than a busy
// host delays its main thread.
constexpr auto kSilence = std::chrono::seconds(5);
constexpr int kSilenceSeconds = 5;
// The most a rank keeps waiting, a thread: enough for a round trip of
// tens of milliseconds at cells of a few microseconds. A rank that asks
// for more than the window holds gets what is in it and waits for the rest.
constexpr std::uint64_t kMostLowWater = 1024;

// When this rank last heard from each of the others and last sent to it.
class Contacts {
 public:
  explicit Contacts(int size)
      : heard_(static_cast<std::size_t>(size), Clock::now()),
        told_(static_cast<std::size_t>(size), Clock::now()) {}

  void heard(int rank) { heard_[static_cast<std::size_t>(rank)] = Clock::now(); }
  void told(int rank) { told_[static_cast<std::size_t>(rank)] = Clock::now(); }
  // Whether `rank` has gone a beat without a word from here.
  bool due(int rank, Clock::time_point now) const {
    return now - told_[static_cast<std::size_t>(rank)] >= kBeat;
  }
  // The first of `ranks` silent for kSilence, if any is.
  std::optional<int> silent(const std::vector<int>& ranks, Clock::time_point now) const {
    for (const int r : ranks) {
      if (now - heard_[static_cast<std::size_t>(r)] >= kSilence) {
        return r;
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<Clock::time_point> heard_;
  std::vector<Clock::time_point> told_;
};

// How many cells a rank keeps waiting for its threads: kLowWater a thread
// at first, twice as many each time the threads had taken every one before
// more came, so that what they have in hand outlasts the round trip to the
// lead however slow the link is; no measured time enters it, so it is the
// same on any machine for the same shortage.
class Supply {
 public:
  explicit Supply(std::uint64_t threads)
      : threads_(std::max<std::uint64_t>(1, threads)), low_(kLowWater * threads_) {}

  // Whether more must be asked for, with `waiting` cells not yet taken.
  bool short_of(std::uint64_t waiting) const { return waiting < low_; }
  std::uint64_t ask() const { return low_ / kLowWater * kAsk; }
  // More came, with `waiting` cells not yet taken; the first answer
  // finds none, as the threads have had none yet.
  void came(std::uint64_t waiting) {
    if (waiting == 0 && answered_ && low_ < kMostLowWater * threads_) {
      low_ *= 2;
    }
    answered_ = true;
  }

 private:
  std::uint64_t threads_;
  std::uint64_t low_;
  bool answered_ = false;
};

}  // namespace xor_grid::mpi
