// The state file of a sweep: every finished cell recorded as it finishes, so
// that a sweep stopped in any way can go on where it was (see
// state/state_format.h for what the file holds).
//
// One sweep at a time uses a state file: a lock on NAME.lock beside the file
// the name leads to (through symbolic links), held from open() to close(),
// refuses a second one at once. A finished file the user may only read is
// read without a lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "os/lock.h"
#include "os/random_access.h"
#include "state/state_format.h"

namespace xor_grid {

class StateFile {
 public:
  StateFile() = default;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  StateFile(StateFile&&) = delete;
  StateFile& operator=(StateFile&&) = delete;
  ~StateFile() { (void)close(); }

  // Opens the state file of a grid of `cells` cells with this header
  // (state_header()), or creates it. False, with error() saying why, when
  // it cannot be used: another sweep using it, another grid's file or
  // another arithmetic's, not a state file, a place that cannot be written.
  bool open(const std::string& path, const std::string& header, std::uint64_t cells,
            std::int64_t limit);

  // The cells known when the file was opened, in grid order, one a call;
  // nothing when there are no more. A cell is recorded only once this has
  // gone past it.
  std::optional<IndexedCell> next_known();
  std::uint64_t known() const { return known_; }
  // The known cells and those recorded since.
  std::uint64_t recorded() const { return known_ + added_; }
  // What open() found damaged and left to be trained again; empty when
  // nothing was.
  const std::string& note() const { return note_; }

  // Records newly finished cells, in any order. They reach the system
  // within a tenth of a second of tick() and the disk within two seconds.
  bool record(const std::vector<IndexedCell>& cells);
  bool tick();
  // Everything recorded goes to the disk; the lock is let go.
  bool close();

  const std::string& error() const { return error_; }
  // Whether open() failed because the file belongs elsewhere (another grid
  // or arithmetic, not a state file) rather than because it could not be
  // used now.
  bool foreign() const { return foreign_; }

 private:
  bool check_header(const std::string& header);
  // Makes the file with its header (not opened); false, error() saying why,
  // when it cannot.
  bool create(const std::string& header);
  bool open_finished(const std::string& header, int error);
  bool scan();
  bool read_slots(std::uint64_t first, std::uint64_t count);
  bool write_pending();
  bool sync();
  bool fail(const std::string& message);
  bool refuse(const std::string& message);
  bool fail_with(const char* what, int error);

  std::string path_;
  xor_os::FileLock lock_;
  xor_os::RandomAccessFile file_;
  bool open_ = false;
  bool read_only_ = false;
  SlotFormat format_{1};
  std::uint64_t cells_ = 0;
  std::uint64_t start_ = 0;  // where the first slot lies
  std::uint64_t size_ = 0;   // the file's length when opened
  std::uint64_t known_ = 0;
  std::uint64_t damaged_ = 0;
  std::uint64_t added_ = 0;
  // Slots read ahead by next_known(): those of cells from buffer_first_.
  std::vector<unsigned char> buffer_;
  std::uint64_t buffer_first_ = 0;
  std::uint64_t next_ = 0;  // the next cell next_known() looks at
  std::vector<IndexedCell> pending_;
  std::string note_;
  std::string error_;
  bool foreign_ = false;
  bool failed_ = false;
  std::chrono::steady_clock::time_point written_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point synced_ = written_;
};

}  // namespace xor_grid
