// ToolReporter reports for the outputs on a tool's command line: it says
// their messages, gives the statuses and draws the progress bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "reports/reporter.h"

namespace xor_cli {

class ToolReporter : public xor_grid::Reporter {
 public:
  // `tool` outlives the reporter.
  explicit ToolReporter(const Tool& tool) : tool_(tool) {}

  const std::string& name() const override { return tool_.name(); }
  void say(const std::string& text) const override { xor_cli::say(text); }
  int failure(const std::string& message) const override { return tool_.failure(message); }
  int usage_error(const std::string& message) const override { return tool_.usage_error(message); }
  std::unique_ptr<xor_grid::ProgressLine> progress(std::uint64_t total,
                                                   const std::string& unit) const override;

 private:
  const Tool& tool_;
};

}  // namespace xor_cli
