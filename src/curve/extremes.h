// A curve of a million points drawn in a few hundred pixel columns: what
// decides the picture is each column's lowest and highest point and where
// the line comes in and goes out, so those four are kept for every column
// and nothing else. Memory is bounded by the number of columns, however long
// the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace xor_curve {

struct Sample {
  std::int64_t x;
  double y;
};

// One column's points, in the order they came.
struct Column {
  Sample first, low, high, last;
  bool filled = false;  // false while the column has no point
};

// Where the columns of a curve lie along its epochs.
struct Span {
  std::int64_t first = 1;  // the first x kept; smaller ones are passed over
  // On a logarithmic axis, the last x the axis may show: the columns divide
  // [first, last] evenly on that scale. 0 for a linear axis, whose columns
  // widen as the run goes on.
  std::int64_t log_last = 0;
};

class Extremes {
 public:
  // At most `most` columns (even, at least 2) are kept.
  explicit Extremes(std::size_t most, Span span = {});

  // The next point: x = 1, 2, 3, ... in turn, those before the span's first
  // passed over. A y that is not a finite
  // number has no place on the picture and is passed over.
  void add(std::int64_t x, double y) {
    if (x < first_) {
      return;
    }
    if (x > end_) {
      move_to(x);
    }
    if (!(y - y == 0)) {
      return;
    }
    Column& c = columns_.back();
    const Sample s{x, y};
    if (!c.filled) {
      c = {s, s, s, s, true};
      return;
    }
    if (y < c.low.y) {
      c.low = s;
    }
    if (y > c.high.y) {
      c.high = s;
    }
    c.last = s;
  }

  // On a linear axis column k holds the points with x from first + k * span()
  // to first + (k + 1) * span() - 1.
  const std::vector<Column>& columns() const { return columns_; }
  std::int64_t span() const { return span_; }

 private:
  void move_to(std::int64_t x);
  std::size_t log_column(std::int64_t x) const;

  std::size_t most_;
  std::int64_t first_;
  std::int64_t log_last_;
  std::int64_t span_ = 1;
  std::int64_t end_ = 0;  // the last x of the current column
  std::vector<Column> columns_;
};

// Merges the two columns into one.
Column merged(const Column& a, const Column& b);

// Gives the points to draw: the columns gathered again by the pixel column
// floor(place(x)) their first point falls in, and each of those given as
// its first, lowest, highest and last point in the order they came.
std::vector<Sample> trace(const Extremes& extremes, const std::function<double(double)>& place);

}  // namespace xor_curve
