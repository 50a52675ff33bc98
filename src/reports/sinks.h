// The atlas's engine hands a tile's cells to a Sink, one by one in grid
// order, until it takes a tile's plan's pairs (reports/output.h) as the sweep
// does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/sweep.h"
#include "plan/range.h"

namespace xor_grid {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  Sink(Sink&&) = delete;
  Sink& operator=(Sink&&) = delete;
  virtual ~Sink() = default;

  // Every cell, known or new, in grid order.
  virtual void add(const IndexedCell& /*cell*/) {}
  // Newly trained cells, in the order they finished.
  virtual void finished(const std::vector<IndexedCell>& /*cells*/) {}
  // Now and then, at least ten times a second, with the number of cells
  // added so far. False when the sink can take no more: the sweep then
  // stops.
  virtual bool tick(std::uint64_t /*added*/) { return true; }
};

// The calls that hand a sweep's cells to every sink; the sweep goes on
// while every sink's tick says so and `stop` (when given) says nothing.
SweepCalls calls_to(const std::vector<Sink*>& sinks, const std::function<bool()>& stop);

// The values of an axis as the sweep takes them.
std::vector<double> values_of(const std::vector<GridValue>& values);

}  // namespace xor_grid
