#include "reports/rows.h"

#include "text/sheet.h"

namespace xor_grid {

namespace {

// How often rows are handed on.
constexpr auto kEvery = std::chrono::milliseconds(100);

}  // namespace

Rows::Rows(const Plan& plan, RowFormat format, xor_console::Output& out, bool with_results,
           int width)
    : plan_(plan), format_(format), out_(out), with_results_(with_results), width_(width) {}

std::optional<int> Rows::open() {
  if (format_ == RowFormat::table) {
    list_.emplace(plan_, with_results_);
    list_->fit(width_);
    out_.text(list_->header());
    for (std::size_t b = 1; b < list_->blocks(); ++b) {
      later_blocks_.push_back("\n" + list_->header(b));
    }
  } else {
    row(plan_.arithmetics().empty() ? csv_header(with_results_)
                                    : csv_header(plan_.arithmetics(), with_results_));
  }
  flushed_ = std::chrono::steady_clock::now();
  return std::nullopt;
}

void Rows::add(const PairCells& pair) {
  ++written_;
  if (list_) {
    out_.text(list_->line(pair));
    for (std::size_t b = 1; b < list_->blocks(); ++b) {
      later_blocks_[b - 1] += list_->line(pair, b);
    }
  } else {
    row(plan_.arithmetics().empty() ? csv_row(*pair.rate, *pair.beta, pair.answer(), with_results_)
                                    : csv_row(pair, with_results_));
  }
}

Ending Rows::finish(bool all) {
  if (all && list_) {
    for (const std::string& block : later_blocks_) {
      out_.text(block);
    }
    out_.text(list_->legend());
  }
  return {};
}

// Rows for a spreadsheet are the CSV rows with its separators turned.
void Rows::row(const std::string& text) {
  if (format_ == RowFormat::sheet) {
    std::string turned = text;
    xor_text::to_sheet(turned.data(), turned.data() + turned.size());
    out_.text(turned);
  } else {
    out_.text(text);
  }
}

bool Rows::tick(std::uint64_t /*pairs*/) {
  const auto now = std::chrono::steady_clock::now();
  if (now - flushed_ >= kEvery) {
    (void)out_.flush();
    flushed_ = now;
  }
  return !out_.failed();
}

}  // namespace xor_grid
