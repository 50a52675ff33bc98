// The box-counting dimension of a sweep's boundary between trained cells
// and all others (limit, nan, zastoj): one bit a cell as the cells come,
// then the counts, the slopes and the dimension as text and as a log-log
// plot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/output.h"
#include "plan/plan.h"
#include "reports/dimension.h"
#include "reports/opened_file.h"
#include "reports/output.h"

namespace xor_grid {

class BoundaryDimension : public Output {
 public:
  // The report goes to `text` and the plot to `plot`, each when given.
  // `plan` is a grid and outlives the dimension.
  explicit BoundaryDimension(const Plan& plan, xor_console::Output* text = nullptr,
                             OpenedFile* plot = nullptr);
  void add(const PairCells& pair) override;
  // Writes the report and the plot once every pair came.
  Ending finish(bool all) override;

  // Measures the dimension once every pair was added.
  const BoxDimension& measured();
  // Gives the counts for each box size, the local slopes and the dimension, or
  // why there is none; with a word that the boundary depends on the limit.
  std::string text();
  // Draws the same as a log-log plot with the slopes drawn on it.
  std::string svg();

 private:
  std::string no_number() const;

  const Plan& plan_;
  xor_console::Output* text_;
  OpenedFile* plot_;
  Outcomes trained_;
  std::uint64_t trained_count_ = 0;
  bool measured_ = false;
  BoxDimension dimension_;
};

// Why a grid of `rows` x `columns` cells is too small for a dimension, or
// nothing when it is not.
std::string too_small_for_dimension(std::size_t rows, std::size_t columns);

}  // namespace xor_grid
