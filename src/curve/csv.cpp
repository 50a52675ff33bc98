#include "curve/csv.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <utility>

namespace xor_curve {

void csv_row(xor_console::Output& out, const std::string& lead, std::int64_t epoch,
             const xor_net::PerPattern& y, double worst) {
  // The lead, the epoch, four outputs of at most 400 characters each, the
  // error and the separators.
  char* const begin = out.room(lead.size() + 20 + std::size_t{xor_net::kPatterns} * 401 + 32);
  char* p = begin;
  p = std::copy(lead.begin(), lead.end(), p);
  p = std::to_chars(p, p + 20, epoch).ptr;
  for (const double v : y) {
    *p++ = ',';
    p = xor_console::format_fixed(p, v, 6);
  }
  *p++ = ',';
  p = std::to_chars(p, p + 30, worst).ptr;
  *p++ = '\n';
  out.commit(p);
}

CsvRows::CsvRows(xor_console::Output& out, std::string lead, std::int64_t every)
    : out_(out), lead_(std::move(lead)), every_(every) {}

void CsvRows::finish(std::int64_t last_epoch) {
  if (last_epoch % every_ != 0 && held_.epoch == last_epoch) {
    csv_row(out_, lead_, held_.epoch, held_.y, held_.worst);
  }
}

}  // namespace xor_curve
