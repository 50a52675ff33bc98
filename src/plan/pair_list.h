// Pairs given one by one, as "5/1,0.5/5" or a file of them, and the values
// or pairs a sweep is given more than once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plan/range.h"

namespace xor_grid {

// The longest line a file of pairs may have, in bytes.
constexpr std::size_t kLongestPairLine = 1000;

// What kept a file of pairs from giving its pairs.
enum class PairFileFault {
  none,
  unreadable,    // it could not be opened or read: `errno_value` says why
  closed_input,  // it is the standard input, which is closed
  long_line,     // `line` is longer than kLongestPairLine
  nul_byte,      // `line` has a NUL byte
  too_many,      // `line` has a pair beyond the most allowed
  bad_line,      // `line` is no pair: `error` says why
  no_pairs,      // it has no pair at all
};

// Pairs in the order given: rates.values[k] with betas.values[k]. `at[k]`
// says where pair k was written: its place in the list, or its line in the
// file (both counted from 1).
struct PairList {
  Range rates;
  Range betas;
  std::vector<std::uint64_t> at;
  std::string error;  // what is wrong with the pairs written; empty when none is
  // What is wrong with the file they were read from, where, and the errno.
  PairFileFault fault = PairFileFault::none;
  std::uint64_t line = 0;
  int errno_value = 0;
};

// Pairs WSP/BETA separated by commas, each value a single value as a list
// takes it (no ranges). At most `max_pairs`. An item that reads as part of
// a number written with a decimal comma ("5/0,5") is refused with how to
// write it.
PairList parse_pairs(std::string_view text, std::size_t max_pairs);

// The file `path`, one pair a line; "#" begins a comment to the end of its
// line; blank lines, spaces, a CR LF line end and a UTF-8 byte-order mark
// at its start are passed over. Read
// line by line, lines of at most a few hundred characters.
PairList read_pairs(const std::string& path, std::size_t max_pairs);

// A value (or pair) given more than once: its text, and the places of each
// time it was given (indices from 0, in increasing order).
struct Repeat {
  std::string text;
  std::vector<std::size_t> at;
};
// In the order of their first places.
std::vector<Repeat> repeated_values(const std::vector<GridValue>& values);
std::vector<Repeat> repeated_pairs(const std::vector<GridValue>& rates,
                                   const std::vector<GridValue>& betas);

}  // namespace xor_grid
