// Progress draws a sweep's progress line, in cells, a few times a second and
// at the last one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "plan/plan.h"
#include "reports/output.h"
#include "reports/reporter.h"

namespace xor_grid {

class Progress : public Output {
 public:
  Progress(const Plan& plan, const Reporter& reporter);
  // Starts the line.
  std::optional<int> open() override;
  bool tick(std::uint64_t pairs) override;

 private:
  std::uint64_t each_;   // cells a pair
  std::uint64_t total_;  // cells
  const Reporter& reporter_;
  std::unique_ptr<ProgressLine> line_;
  std::chrono::steady_clock::time_point drawn_ = std::chrono::steady_clock::now();
};

}  // namespace xor_grid
