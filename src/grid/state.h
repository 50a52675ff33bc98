// The state file of a sweep: every finished cell recorded as it finishes, so
// that a sweep stopped in any way can go on where it was.
//
// A text header names the grid and the limit. Records follow, each its
// length, its content and a CRC-32 of both, so that a record torn by a kill
// or a power loss is seen as such and dropped, never misread. A run appends
// a segment: a mark holding the sweep's window, then its cells in the order
// they finished, each at most that window out of grid order. A run that
// goes on from a state file first rewrites it with its cells in grid order.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/range.h"
#include "grid/sweep.h"
#include "picture/file.h"

namespace xor_grid {

// The header that names a grid of these values and this limit.
std::string state_header(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                         std::int64_t limit);

// One record: a segment's mark, or a cell.
std::string encode_mark(std::uint64_t window);
std::string encode_cell(const IndexedCell& cell);

class StateFile {
 public:
  StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  StateFile(StateFile&&) = delete;
  StateFile& operator=(StateFile&&) = delete;
  ~StateFile();

  // Opens the state file of a grid of `cells` cells with this header, or
  // creates it; the cells it holds are then given by next_known(). False,
  // with error() saying why, when it cannot be used: another grid's file,
  // not a state file, a place that cannot be written.
  bool open(const std::string& path, const std::string& header, std::uint64_t cells,
            std::int64_t limit);

  // The recorded cells in grid order, one a call.
  std::optional<IndexedCell> next_known();
  std::uint64_t known() const { return known_; }
  // The known cells and those recorded since.
  std::uint64_t recorded() const { return known_ + added_; }
  // What was dropped from the end of the file (a torn record), when anything was.
  const std::string& note() const { return note_; }

  // Records newly finished cells. They reach the system within a tenth of a
  // second of tick() and the disk within a few seconds.
  bool record(const std::vector<IndexedCell>& cells);
  bool tick();
  // Everything recorded goes to the disk.
  bool close();

  const std::string& error() const { return error_; }
  // Whether open() failed because the file belongs elsewhere (another grid,
  // not a state file) rather than because it could not be read or written.
  bool foreign() const { return foreign_; }

 private:
  class Reader;

  bool fail(const std::string& message);
  bool fail_with(const char* what, int error);
  bool fail_writing(const xor_picture::OutputFile& out);
  bool flush(bool to_disk);

  std::string path_;
  std::FILE* append_ = nullptr;
  std::unique_ptr<Reader> reader_;
  std::uint64_t known_ = 0;
  std::uint64_t added_ = 0;
  std::string note_;
  std::string error_;
  bool foreign_ = false;
  std::chrono::steady_clock::time_point flushed_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point synced_ = flushed_;
};

}  // namespace xor_grid
