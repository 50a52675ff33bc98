// The box-counting dimension of a sweep's boundary between trained cells
// and all others (limit, nan, zastoj): one bit a cell as the cells come,
// then the counts, the slopes and the dimension as text and as a log-log
// plot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/dimension.h"
#include "plan/range.h"
#include "reports/sinks.h"
#include "engine/sweep.h"

namespace xor_grid {

class BoundaryDimension : public Sink {
 public:
  BoundaryDimension(const std::vector<GridValue>& rates, const std::vector<GridValue>& betas,
                    std::int64_t limit);
  void add(const IndexedCell& cell) override;

  // Once every cell was added.
  const BoxDimension& measured();
  // The counts for each box size, the local slopes and the dimension, or
  // why there is none; with a word that the boundary depends on the limit.
  std::string text();
  // The same as a log-log plot with the slopes drawn on it.
  std::string svg();

 private:
  std::string no_number() const;

  const std::vector<GridValue>& rates_;
  const std::vector<GridValue>& betas_;
  std::int64_t limit_;
  Outcomes trained_;
  std::uint64_t trained_count_ = 0;
  bool measured_ = false;
  BoxDimension dimension_;
};

// Why a grid of `rows` x `columns` cells is too small for a dimension, or
// nothing when it is not.
std::string too_small_for_dimension(std::size_t rows, std::size_t columns);

}  // namespace xor_grid
