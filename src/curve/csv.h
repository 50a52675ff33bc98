// The rows of --csv and --arkusz: one per epoch kept, streamed through the
// console's output buffer. The outputs are the trainer's own report text; the
// error is written in the shortest form that reads back as the same double. An
// output or error that is not a number is an empty field.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/output.h"
#include "network/network.h"

namespace xor_curve {

constexpr const char* kCsvHeader = "wsp_ucz,beta,epoka,Y0,Y1,Y2,Y3,blad\n";

// Rows for programs (CSV), or for a spreadsheet with Polish settings:
// semicolons between fields, decimal commas.
enum class Form { csv, sheet };

// Writes the header line in that form.
std::string header(Form form);

// Writes one row: `lead` ("wsp_ucz,beta,", written as CSV), then the epoch,
// outputs and error.
void csv_row(xor_console::Output& out, const std::string& lead, std::int64_t epoch,
             const xor_net::PerPattern& y, double worst, Form form = Form::csv);

// The rows of one run: every `every`-th epoch, and always the last.
class CsvRows {
 public:
  CsvRows(xor_console::Output& out, std::string lead, std::int64_t every, Form form = Form::csv);

  void operator()(const xor_net::Network& n, double worst) {
    if (n.epoka % every_ == 0) {
      csv_row(out_, lead_, n.epoka, n.Y, worst, form_);
      return;
    }
    held_ = {n.epoka, n.Y, worst};
  }
  // After the run: the last epoch, when it was not one of the kept ones.
  void finish(std::int64_t last_epoch);

 private:
  struct Held {
    std::int64_t epoch;
    xor_net::PerPattern y;
    double worst;
  };
  xor_console::Output& out_;
  std::string lead_;
  std::int64_t every_;
  Form form_;
  Held held_{0, {}, 0};
};

}  // namespace xor_curve
