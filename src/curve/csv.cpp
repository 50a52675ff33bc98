#include "curve/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <utility>

#include "text/sheet.h"

namespace xor_curve {

std::string header(Form form) {
  std::string text = kCsvHeader;
  if (form == Form::sheet) {
    xor_text::to_sheet(text.data(), text.data() + text.size());
  }
  return text;
}

void csv_row(xor_console::Output& out, const std::string& lead, std::int64_t epoch,
             const xor_net::PerPattern& y, double worst, Form form) {
  // The lead, the epoch, four outputs of at most 400 characters each, the
  // error and the separators.
  char* const begin = out.room(lead.size() + 20 + std::size_t{xor_net::kPatterns} * 401 + 32);
  char* p = begin;
  p = std::copy(lead.begin(), lead.end(), p);
  p = std::to_chars(p, p + 20, epoch).ptr;
  // A value that is not a number is an empty cell: spreadsheets read no
  // form of "nan" as one.
  for (const double v : y) {
    *p++ = ',';
    if (!std::isnan(v)) {
      p = xor_console::format_fixed(p, v, 6);
    }
  }
  *p++ = ',';
  if (!std::isnan(worst)) {
    p = std::to_chars(p, p + 30, worst).ptr;
  }
  *p++ = '\n';
  if (form == Form::sheet) {
    xor_text::to_sheet(begin, p);
  }
  out.commit(p);
}

CsvRows::CsvRows(xor_console::Output& out, std::string lead, std::int64_t every, Form form)
    : out_(out), lead_(std::move(lead)), every_(every), form_(form) {}

void CsvRows::finish(std::int64_t last_epoch) {
  if (last_epoch % every_ != 0 && held_.epoch == last_epoch) {
    csv_row(out_, lead_, held_.epoch, held_.y, held_.worst, form_);
  }
}

}  // namespace xor_curve
