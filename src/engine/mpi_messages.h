// What the ranks of an MPI sweep tell each other, and how: only standard
// point-to-point calls, made by the main thread of each rank.
#pragma once

#include <mpi.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid::mpi {

// What the ranks tell each other, all in 64-bit words but the values.
enum Tag : int {
  kGrid = 1,  // lead: rates, betas, limit, threads a rank; no rates: nothing to do
  kValues,    // lead: the rates then the betas, as doubles
  kReport,    // rank: how many more cells it wants, then finished cells
  kChunk,     // lead: runs of cells (first, count); none: no more to hand out
  kStop,      // lead: the sweep is over, drop what is left
  kStopped,   // rank: the number of cells it sent, its last message
  kAlive,     // lead: nothing, only that it is there (see mpi_watch.h)
};

using Words = std::vector<std::uint64_t>;

struct Message {
  int from;
  int tag;
  Words words;
};

// A rank asks for more once fewer than twice its threads' cells wait, and
// then for four times as many: enough that its threads never run dry while
// the answer comes, few enough that the sweep's last cells are spread out.
constexpr std::uint64_t kLowWater = 2;
constexpr std::uint64_t kAsk = 4;
// Finished cells wait at most this long for a message that asks for more.
constexpr auto kReportEvery = std::chrono::milliseconds(20);
// How long a rank waits for its threads before it looks at its messages.
constexpr auto kLook = std::chrono::microseconds(500);

inline void send(const Words& words, int to, int tag) {
  MPI_Send(words.data(), static_cast<int>(words.size()), MPI_UINT64_T, to, tag, MPI_COMM_WORLD);
}

// Messages on their way, each sent without waiting: a rank whose host has
// died or been cut off never takes what is sent to it, and a blocking send
// to it would stop the sender for good.
class Outbox {
 public:
  Outbox() = default;
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;
  Outbox(Outbox&&) = delete;
  Outbox& operator=(Outbox&&) = delete;
  // What is still on its way (to a rank lost) stays where MPI may read it
  // until the job is ended.
  ~Outbox() {
    progress();
    static std::list<Sending> left;
    left.splice(left.end(), sending_);
  }

  void post(Words words, int to, int tag) {
    sending_.push_back({std::move(words), MPI_REQUEST_NULL});
    Sending& s = sending_.back();
    MPI_Isend(s.words.data(), static_cast<int>(s.words.size()), MPI_UINT64_T, to, tag,
              MPI_COMM_WORLD, &s.request);
    // NOLINTNEXTLINE(clang-analyzer-optin.mpi.MPI-Checker): tested in progress(), never waited on
  }
  // Those gone forgotten.
  void progress() {
    for (auto it = sending_.begin(); it != sending_.end();) {
      int done = 0;
      MPI_Test(&it->request, &done, MPI_STATUS_IGNORE);
      it = done != 0 ? sending_.erase(it) : std::next(it);
    }
  }

 private:
  struct Sending {
    Words words;
    MPI_Request request;
  };
  std::list<Sending> sending_;  // stays where MPI_Isend was told it is
};

inline Message receive(const MPI_Status& status) {
  int count = 0;
  MPI_Get_count(&status, MPI_UINT64_T, &count);
  Message m{status.MPI_SOURCE, status.MPI_TAG, Words(static_cast<std::size_t>(count))};
  MPI_Recv(m.words.data(), count, MPI_UINT64_T, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
  return m;
}

// The next message from `from` (or from anyone), when one has come.
inline std::optional<Message> poll(int from) {
  int flag = 0;
  MPI_Status status;
  MPI_Iprobe(from, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status);
  if (flag == 0) {
    return std::nullopt;
  }
  return receive(status);
}

inline void add_cell(Words& words, const IndexedCell& c) {
  words.push_back(c.index);
  words.push_back(static_cast<std::uint64_t>(c.cell.state));
  words.push_back(static_cast<std::uint64_t>(c.cell.epochs));
}

// Every rank but the lead told to stop, and their messages read (each
// handed to `read`) until every one has sent its last.
inline void stop_ranks(int size, const std::function<void(const Message&)>& read) {
  for (int r = 1; r < size; ++r) {
    send({}, r, kStop);
  }
  for (int stopped = 0; stopped < size - 1;) {
    MPI_Status status;
    MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
    const Message m = receive(status);
    if (m.tag == kStopped && !m.words.empty()) {
      ++stopped;
    }
    read(m);
  }
}

}  // namespace xor_grid::mpi
