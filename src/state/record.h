// The state file as a sweep keeps it: the cells it holds given to the sweep
// as known, every newly trained cell recorded, and what a program says of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "plan/plan.h"
#include "plan/range.h"
#include "state/state.h"

namespace xor_grid {

// The state file: the cells it holds given to the sweep as known, every
// newly trained cell recorded.
class StateRecord {
 public:
  // Opens the state file of the plan, a grid under this build's own
  // arithmetic; false, with error() and foreign() saying why, when it
  // cannot be used.
  bool open(const std::string& path, const Plan& plan);
  // What a program says once the file is open: what was dropped, what was
  // read; "name: " begins each line.
  std::string opened(const std::string& name) const;
  // What it says when the sweep was stopped: how to go on.
  std::string stopped(const std::string& name) const;

  std::optional<IndexedCell> known() { return file_.next_known(); }
  // Records newly trained cells, in the order they finished.
  void finished(const std::vector<IndexedCell>& cells);
  // Now and then: what was recorded goes to the disk. False once anything failed.
  bool tick();
  // Everything recorded to the disk; false when anything failed since open().
  bool close();

  const std::string& error() const { return file_.error(); }
  bool foreign() const { return file_.foreign(); }

 private:
  StateFile file_;
  std::string path_;
  std::uint64_t total_ = 0;
  bool failed_ = false;
};

}  // namespace xor_grid
