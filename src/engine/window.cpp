#include "engine/window.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace xor_grid {

ReorderWindow::ReorderWindow(std::uint64_t total, Known known)
    : total_(total),
      known_source_(std::move(known)),
      slots_(static_cast<std::size_t>(std::min(kWindow, total))) {
  if (known_source_) {
    known_ = known_source_();
  }
  fresh_.reserve(slots_.size());
  take_known();
}

std::uint64_t ReorderWindow::reach() const {
  return std::min({passed_ + kWindow, horizon_, total_});
}

bool ReorderWindow::may_hand_out() const { return first_free() < reach(); }

bool ReorderWindow::all_handed_out() const { return first_free() >= total_; }

void ReorderWindow::hand_out(std::uint64_t most, std::vector<std::uint64_t>& cells) {
  next_ = first_free();
  for (std::uint64_t given = 0; given < most && next_ < reach(); ++next_) {
    if (!slot(next_).ready) {  // a known cell is ready before it is reached
      cells.push_back(next_);
      ++given;
    }
  }
  // The window's rule: nothing is handed out a window beyond the first
  // cell not yet passed on, nor past the grid.
  assert(next_ <= passed_ + kWindow && next_ <= total_);
}

bool ReorderWindow::finish(const IndexedCell& cell) {
  if (cell.index < passed_ || cell.index >= next_ || slot(cell.index).ready) {
    return false;
  }
  // So its slot is its own: no other cell within the window shares it.
  assert(cell.index < passed_ + kWindow);
  slot(cell.index) = {cell.cell, true};
  fresh_.push_back(cell);
  return true;
}

bool ReorderWindow::pass_on(std::uint64_t most, std::vector<IndexedCell>& cells) {
  std::uint64_t count = 0;
  bool moved_at_all = false;
  for (bool moved = true; moved && count < most;) {
    moved = false;
    for (; count < most && front_ready(); ++count, ++passed_) {
      cells.push_back({passed_, slot(passed_).cell});
      slot(passed_).ready = false;
      moved = true;
    }
    moved = take_known() || moved;
    moved_at_all = moved_at_all || moved;
  }
  assert(passed_ <= total_);
  return moved_at_all;
}

// Known cells up to the window's end into their slots; any that does not
// come in increasing order, or lies outside the grid, is not taken.
bool ReorderWindow::take_known() {
  bool taken = false;
  for (; known_ && known_->index < passed_ + kWindow; known_ = known_source_()) {
    if (known_->index >= horizon_ && known_->index < total_) {
      slot(known_->index) = {known_->cell, true};
      horizon_ = known_->index + 1;
      taken = true;
    }
  }
  horizon_ = known_ ? std::max(horizon_, known_->index) : total_;
  return taken;
}

void ReorderWindow::newly_finished(std::vector<IndexedCell>& cells) {
  // Cells finished between two looks lie in one window, each once.
  assert(fresh_.size() <= kWindow);
  cells.clear();
  cells.swap(fresh_);
  // Grown here, not by whichever worker thread finishes the cell that
  // would make it grow: memory freed across threads' heaps stays there.
  fresh_.reserve(slots_.size());
}

}  // namespace xor_grid
