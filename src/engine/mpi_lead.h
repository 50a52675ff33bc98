// Rank 0 of an MPI sweep: it hands out runs of cells to whichever rank
// asks, gathers them in grid order through the reorder window and alone
// makes the sweep's calls.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/mpi_messages.h"
#include "engine/mpi_watch.h"
#include "engine/pairs_in_order.h"
#include "engine/sweep.h"
#include "engine/window.h"

namespace xor_grid::mpi {

// Rank 0 of a sweep on several ranks.
class Lead {
 public:
  // The plan and the calls must outlive it.
  Lead(const Plan& plan, unsigned threads, int size, const PlanCalls& calls)
      : calls_(calls),
        limit_(plan.limit()),
        window_(plan.cell_count(), calls.known),
        pairs_(plan, calls),
        sent_by_(static_cast<std::size_t>(size), 0),
        heard_(static_cast<std::size_t>(size), 0),
        contacts_(size),
        local_(plan, threads),
        local_supply_(local_.started()) {
    for (int r = 1; r < size; ++r) {
      others_.push_back(r);
    }
    if (local_.started() < threads && calls_.fewer_threads) {
      calls_.fewer_threads(local_.started());
    }
  }

  // True when every pair went to `pair`; false when `keep_going`
  // stopped it, or when a rank has been silent for kSilence (then lost()
  // says which, once the others have stopped and every cell they finished
  // has gone to `finished`). The other ranks have stopped either way.
  bool run() {
    bool all = false;
    std::optional<int> gone;
    try {
      gone = serve(all);
    } catch (...) {
      lost_ = stop_others(false);
      if (lost_) {
        return false;  // a rank gone meanwhile: that is what ends the job
      }
      throw;
    }
    if (!gone) {
      return all;
    }
    others_.erase(std::find(others_.begin(), others_.end(), *gone));
    // Another one gone meanwhile: the job ends all the same.
    static_cast<void>(stop_others(true));
    lost_ = gone;
    return false;
  }

  // The rank whose silence ended run(), if one did.
  std::optional<int> lost() const { return lost_; }

  // Cells sent by each rank (the lead's own threads as rank 0), and the
  // messages that went between the lead and the others.
  const std::vector<std::uint64_t>& sent_by() const { return sent_by_; }
  std::uint64_t messages() const { return messages_; }

 private:
  // Cells handed out and taken until all have passed or `keep_going`
  // stops it (`all` says which) and the others have stopped; the first
  // rank found silent, if one is.
  std::optional<int> serve(bool& all) {
    for (;;) {
      for (std::optional<Message> m = poll(MPI_ANY_SOURCE); m; m = poll(MPI_ANY_SOURCE)) {
        take(*m);
      }
      put(0, local_.finished(std::chrono::microseconds(0)));
      pass();
      hand_out();
      report();
      outbox_.progress();
      const Clock::time_point now = Clock::now();
      beat(now);
      if (const std::optional<int> r = contacts_.silent(others_, now)) {
        return r;
      }
      all = window_.all_passed();
      const bool go_on = !calls_.keep_going || calls_.keep_going(pairs_.pairs());
      if (all || !go_on) {
        return stop_others(true);
      }
      put(0, local_.finished(kLook));
    }
  }

  void take(const Message& m) {
    ++messages_;
    contacts_.heard(m.from);
    if (m.tag == kReport && !m.words.empty()) {
      std::vector<IndexedCell> cells;
      for (std::size_t k = 1; k + 2 < m.words.size(); k += 3) {
        cells.push_back(
            {m.words[k],
             {static_cast<State>(m.words[k + 1]), static_cast<std::int64_t>(m.words[k + 2])}});
      }
      put(m.from, cells);
      if (heard_[static_cast<std::size_t>(m.from)] == 0) {
        heard_[static_cast<std::size_t>(m.from)] = 1;
        ++ranks_heard_;
      }
      if (m.words[0] > 0) {
        asking_.push_back({m.from, m.words[0]});
      }
    }
  }

  // Finished cells from rank `from`.
  void put(int from, const std::vector<IndexedCell>& cells) {
    for (const IndexedCell& c : cells) {
      // Only a fault in this program could bring anything else.
      const bool whole =
          static_cast<unsigned>(c.cell.state) <= 3 && c.cell.epochs >= 1 && c.cell.epochs <= limit_;
      if (!whole || !window_.finish(c)) {
        throw std::logic_error("komorka " + std::to_string(c.index) + " od procesu " +
                               std::to_string(from) + " nie pasuje do siatki");
      }
    }
    sent_by_[static_cast<std::size_t>(from)] += cells.size();
  }

  // Known and finished cells passed on in grid order, until none is ready.
  void pass() {
    std::vector<IndexedCell> cells;
    while (window_.pass_on(kWindow, cells)) {
      for (const IndexedCell& c : cells) {
        pairs_.add(c);
      }
      cells.clear();
    }
  }

  // Up to `want` cells not yet handed out, as runs (first, count), known
  // cells left out; none when the window is full or all are out.
  Words cells_for(std::uint64_t want) {
    std::vector<std::uint64_t> cells;
    window_.hand_out(want, cells);
    Words runs;
    for (const std::uint64_t k : cells) {
      if (!runs.empty() && runs[runs.size() - 2] + runs.back() == k) {
        ++runs.back();
      } else {
        runs.push_back(k);
        runs.push_back(1);
      }
    }
    return runs;
  }

  // To every rank that asked, in the order they asked, then to the lead's
  // own threads when they run low, while there are cells within the window.
  // Nothing until every rank has asked once; that first round goes in the
  // order of the ranks, the lead last, so that how a small grid is shared
  // does not depend on which rank started first.
  void hand_out() {
    const auto others = static_cast<int>(sent_by_.size()) - 1;
    if (ranks_heard_ < others) {
      return;
    }
    if (!shared_once_) {
      std::stable_sort(asking_.begin(), asking_.end(),
                       [](const Asking& a, const Asking& b) { return a.rank < b.rank; });
      shared_once_ = true;
    }
    while (!asking_.empty()) {
      const Words runs = cells_for(asking_.front().want);
      if (runs.empty() && !window_.all_handed_out()) {
        return;  // the window is full: the rank waits for it to move on
      }
      outbox_.post(runs, asking_.front().rank, kChunk);
      contacts_.told(asking_.front().rank);
      ++messages_;
      asking_.pop_front();
    }
    if (local_supply_.short_of(local_.waiting())) {
      const Words runs = cells_for(local_supply_.ask());
      if (!runs.empty()) {
        local_supply_.came(local_.waiting());
      }
      for (std::size_t k = 0; k < runs.size(); k += 2) {
        local_.give(runs[k], runs[k + 1]);
      }
    }
  }

  // Newly finished cells to `finished`.
  void report() {
    window_.newly_finished(finished_);
    if (!finished_.empty() && calls_.finished) {
      calls_.finished(finished_);
    }
  }

  // A word to each rank that has had none for a beat.
  void beat(Clock::time_point now) {
    for (const int r : others_) {
      if (contacts_.due(r, now)) {
        outbox_.post({}, r, kAlive);
        contacts_.told(r);
        ++messages_;
      }
    }
  }

  // Every other rank told to stop, and its last messages read; the cells
  // in them recorded when `record`, since they are finished. The rank found
  // silent for kSilence meanwhile, if one is, and then nothing recorded.
  std::optional<int> stop_others(bool record) {
    for (const int r : others_) {
      outbox_.post({}, r, kStop);
      ++messages_;
    }
    std::vector<int> left = others_;
    while (!left.empty()) {
      const std::optional<Message> m = poll(MPI_ANY_SOURCE);
      if (!m) {
        outbox_.progress();
        if (const std::optional<int> r = contacts_.silent(left, Clock::now())) {
          return r;
        }
        std::this_thread::sleep_for(kLook);
        continue;
      }
      take(*m);
      if (m->tag == kStopped && !m->words.empty()) {
        left.erase(std::remove(left.begin(), left.end(), m->from), left.end());
      }
    }
    asking_.clear();
    if (record) {
      put(0, local_.finished(std::chrono::microseconds(0)));
      report();
    }
    return std::nullopt;
  }

  struct Asking {
    int rank;
    std::uint64_t want;
  };

  const PlanCalls& calls_;
  std::int64_t limit_;
  ReorderWindow window_;
  PairsInOrder pairs_;
  std::vector<std::uint64_t> sent_by_;
  std::vector<char> heard_;  // whether each rank has said anything yet
  std::vector<int> others_;  // every rank but the lead, while in the job
  Contacts contacts_;
  Outbox outbox_;
  Trainers local_;
  Supply local_supply_;
  std::vector<IndexedCell> finished_;  // the last ones passed to `finished`
  std::deque<Asking> asking_;
  int ranks_heard_ = 0;
  bool shared_once_ = false;
  std::uint64_t messages_ = 0;
  std::optional<int> lost_;
};

}  // namespace xor_grid::mpi
