// ReorderWindow puts cells trained in any order back in grid order, in
// bounded memory.
//
// The window holds the cells from the first one not yet passed on (the
// `passed()` cells before it have been) up to kWindow beyond it, each in
// slot index % kWindow. Its rule: a cell is handed out to be trained only
// while its index is below passed() + kWindow. So every finished cell has a
// slot no other cell holds, and the window's memory does not grow with the
// grid. It follows that cells finish at most kWindow - 1 places out of grid
// order: once a cell of index h has been handed out, every cell below
// h + 1 - kWindow has finished (or was known), so any cell finishing after
// it has an index of at least h + 1 - kWindow.
//
// Cells known beforehand (from a state file) come from `known`, in
// increasing order of index; each is put in its slot as the window reaches
// it and is never handed out. No cell is handed out before it is known
// whether it is known.
//
// It is not safe for threads: its owner holds a lock around every call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/sweep.h"

namespace xor_grid {

class ReorderWindow {
 public:
  using Known = std::function<std::optional<IndexedCell>()>;

  // Opens a window over a grid of `total` cells; `known` may be empty. It
  // reads the known cells within reach at once.
  ReorderWindow(std::uint64_t total, Known known);

  std::uint64_t total() const { return total_; }
  // Counts the cells passed on in grid order so far.
  std::uint64_t passed() const { return passed_; }
  bool all_passed() const { return passed_ == total_; }
  // Says whether the first cell not yet passed on has finished.
  bool front_ready() const { return passed_ < total_ && slot(passed_).ready; }
  // These say whether hand_out() may give a cell now, and whether it ever
  // will again.
  bool may_hand_out() const;
  bool all_handed_out() const;

  // Appends up to `most` cells to train to `cells`, in increasing order;
  // it gives fewer (or none) when the window is full or no cell is left.
  void hand_out(std::uint64_t most, std::vector<std::uint64_t>& cells);
  // Marks a cell handed out as finished. It returns false, and changes
  // nothing, when that cell was not handed out or has finished already.
  bool finish(const IndexedCell& cell);
  // Appends to `cells` the ready cells from the first not yet passed on, in
  // grid order, at most `most` of them; it takes known cells in as the
  // window moves. It returns true when the window moved (cells passed on or
  // known cells taken in), which may let more cells be handed out.
  bool pass_on(std::uint64_t most, std::vector<IndexedCell>& cells);
  // Puts in `cells`, in place of what it held, the cells finished since the
  // last call, in the order they finished. There are at most kWindow: the
  // two vectors trade places, so that neither ever grows once both have the
  // room.
  void newly_finished(std::vector<IndexedCell>& cells);

 private:
  struct Slot {
    Cell cell;
    bool ready;
  };

  Slot& slot(std::uint64_t index) { return slots_[static_cast<std::size_t>(index % kWindow)]; }
  const Slot& slot(std::uint64_t index) const {
    return slots_[static_cast<std::size_t>(index % kWindow)];
  }
  // These give the first cell that may be handed out, and the end of those
  // that may.
  std::uint64_t first_free() const { return next_ > passed_ ? next_ : passed_; }
  std::uint64_t reach() const;
  bool take_known();

  std::uint64_t total_;
  Known known_source_;
  std::optional<IndexedCell> known_;  // holds the next known cell not yet in its slot
  std::vector<Slot> slots_;
  std::uint64_t passed_ = 0;
  std::uint64_t next_ = 0;     // names the next cell to consider handing out
  std::uint64_t horizon_ = 0;  // says every known cell below it is in its slot
  std::vector<IndexedCell> fresh_;
};

}  // namespace xor_grid
