// FlushText hands on what the outputs printed, at its place in a program's
// list of outputs; a text that cannot be written ends the program there,
// with a failure.
#pragma once

#include "console/output.h"
#include "reports/output.h"
#include "reports/reporter.h"

namespace xor_grid {

class FlushText : public Output {
 public:
  FlushText(xor_console::Output& out, const Reporter& reporter) : out_(out), reporter_(reporter) {}
  Ending finish(bool /*all*/) override {
    if (!out_.flush()) {
      return {reporter_.failure(xor_console::with_why("nie mozna wypisac wynikow", out_)), false};
    }
    return {};
  }

 private:
  xor_console::Output& out_;
  const Reporter& reporter_;
};

}  // namespace xor_grid
