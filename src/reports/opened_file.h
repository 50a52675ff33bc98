// An OpenedFile is a file that an output writes at its end; it is opened
// before any work, so that a place that cannot be written is said first.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "console/reasons.h"
#include "os/output_file.h"
#include "reports/output.h"
#include "reports/reporter.h"

namespace xor_grid {

class OpenedFile : public Output {
 public:
  OpenedFile(std::string path, const Reporter& reporter)
      : path_(std::move(path)), reporter_(reporter) {}
  // Opens the file; refuses, with why, when it cannot be written.
  std::optional<int> open() override {
    if (!file_.emplace(path_).open()) {
      return reporter_.failure(xor_console::write_error(*file_));
    }
    return std::nullopt;
  }
  // Gives the file once it is open.
  xor_os::OutputFile& file() { return *file_; }
  // Writes `text` (empty when it could not be made) and puts the file in
  // place: 0, or the status of a failure once it was said, `unwritten`
  // when the system gave no reason.
  int write(const std::string& text, const char* unwritten);
  // Does the same when `written` says whether the file was written.
  int put_in_place(bool written, const char* unwritten);

 private:
  std::string path_;
  const Reporter& reporter_;
  std::optional<xor_os::OutputFile> file_;
};

}  // namespace xor_grid
