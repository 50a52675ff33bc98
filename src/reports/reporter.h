// A Reporter carries what an output says to whoever runs it: messages and
// the progress line on standard error, and the statuses a failure or a usage
// error ends with. The command line supplies one (its ToolReporter), so
// that the outputs know nothing of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace xor_grid {

// A ProgressLine is drawn again over itself by each call.
class ProgressLine {
 public:
  ProgressLine() = default;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ProgressLine(ProgressLine&&) = delete;
  ProgressLine& operator=(ProgressLine&&) = delete;
  virtual ~ProgressLine() = default;

  // Shows `done` of the total; the line ends when all are done.
  virtual void draw(std::uint64_t done) = 0;
};

class Reporter {
 public:
  Reporter() = default;
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;
  Reporter(Reporter&&) = delete;
  Reporter& operator=(Reporter&&) = delete;
  virtual ~Reporter() = default;

  // Gives the program's name, which begins each of its messages.
  virtual const std::string& name() const = 0;
  // Puts `text` on standard error as it is.
  virtual void say(const std::string& text) const = 0;
  // Says "name: message" and gives the status of a failure (1).
  virtual int failure(const std::string& message) const = 0;
  // Says the same with a pointer to --help and gives the status of a usage
  // error (2).
  virtual int usage_error(const std::string& message) const = 0;
  // Starts a progress line of `total` things called `unit`.
  virtual std::unique_ptr<ProgressLine> progress(std::uint64_t total,
                                                 const std::string& unit) const = 0;
};

}  // namespace xor_grid
