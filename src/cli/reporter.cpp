#include "cli/reporter.h"

namespace xor_cli {

namespace {

class Bar : public xor_grid::ProgressLine {
 public:
  Bar(std::uint64_t total, const std::string& unit) : bar_(static_cast<std::size_t>(total), unit) {}
  void draw(std::uint64_t done) override { bar_(static_cast<std::size_t>(done)); }

 private:
  ProgressBar bar_;
};

}  // namespace

std::unique_ptr<xor_grid::ProgressLine> ToolReporter::progress(std::uint64_t total,
                                                               const std::string& unit) const {
  return std::make_unique<Bar>(total, unit);
}

}  // namespace xor_cli
