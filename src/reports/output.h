// Outputs take a sweep's pairs. An output is opened before any work (and may
// refuse then), is handed every pair in grid order, is ticked now and then,
// and is finished once the sweep is over. A program's outputs are an ordered
// list: they are opened, ticked and finished in its order, and that order
// decides which failure a program ends with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/sweep.h"
#include "plan/plan.h"

namespace xor_grid {

// An Ending says what finishing an output came to: the status it asks the
// program to end with (0 when all went well), and whether the outputs after
// it are finished at all.
struct Ending {
  int status = 0;
  bool go_on = true;
};

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  Output(Output&&) = delete;
  Output& operator=(Output&&) = delete;
  virtual ~Output() = default;

  // Readies the output before any work. Nothing when the sweep may go on;
  // otherwise the status to end with, once the output has said why.
  virtual std::optional<int> open() { return std::nullopt; }
  // Takes every pair, its cells known or new, in grid order.
  virtual void add(const PairCells& /*pair*/) {}
  // Is called now and then, at least ten times a second, with the number of
  // pairs added so far. Returns false when the output can take no more: the sweep then
  // stops.
  virtual bool tick(std::uint64_t /*pairs*/) { return true; }
  // Ends the output after the sweep; `all` when every pair was added.
  virtual Ending finish(bool /*all*/) { return {}; }
};

// A CellRecord keeps the cells themselves as they finish, and knows some of
// them beforehand: it is the state file.
class CellRecord {
 public:
  CellRecord() = default;
  CellRecord(const CellRecord&) = delete;
  CellRecord& operator=(const CellRecord&) = delete;
  CellRecord(CellRecord&&) = delete;
  CellRecord& operator=(CellRecord&&) = delete;
  virtual ~CellRecord() = default;

  // The next cell known beforehand, in increasing order of index.
  virtual std::optional<IndexedCell> known() = 0;
  // Newly trained cells, in the order they finished.
  virtual void finished(const std::vector<IndexedCell>& cells) = 0;
};

// Outputs holds a program's outputs in their order and makes the calls that
// feed them.
class Outputs {
 public:
  // Appends `output`, which must outlive the list.
  void add(Output& output) { list_.push_back(&output); }
  // Hands the cells themselves to `record`, the one record there is.
  void record_with(CellRecord& record) { record_ = &record; }

  // Opens every output in order, up to the first that refuses: nothing, or
  // the status it gave.
  std::optional<int> open();
  // The sweep's calls to every output and to the record; the sweep goes on
  // while every output's tick says so.
  PlanCalls calls();
  // Finishes the outputs in order, up to one that says the rest are not to
  // be: the status the last one that asked for any gave, or 0.
  int finish(bool all);

 private:
  std::vector<Output*> list_;
  CellRecord* record_ = nullptr;
};

}  // namespace xor_grid
