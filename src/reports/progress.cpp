#include "reports/progress.h"

namespace xor_grid {

namespace {

// How often the line is redrawn.
constexpr auto kEvery = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(const Plan& plan, const Reporter& reporter)
    : each_(plan.arithmetic_count()), total_(plan.cell_count()), reporter_(reporter) {}

std::optional<int> Progress::open() {
  line_ = reporter_.progress(total_, "komorek");
  drawn_ = std::chrono::steady_clock::now();
  return std::nullopt;
}

bool Progress::tick(std::uint64_t pairs) {
  const std::uint64_t cells = pairs * each_;
  const auto now = std::chrono::steady_clock::now();
  if (now - drawn_ >= kEvery || cells == total_) {
    line_->draw(cells);
    drawn_ = now;
  }
  return true;
}

}  // namespace xor_grid
