#include "console/output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "console/reasons.h"
#include "os/terminal.h"

namespace xor_console {

namespace {

// A 128-bit unsigned number as two halves: enough for a 53-bit significand
// times 10^6, on compilers with or without a 128-bit type.
struct Wide {
  std::uint64_t hi;
  std::uint64_t lo;
};

Wide times(std::uint64_t m, std::uint32_t c) {
  const std::uint64_t low = (m & 0xffffffffU) * c;
  const std::uint64_t high = (m >> 32) * c;
  const std::uint64_t lo = low + (high << 32);
  return {(high >> 32) + (lo < low ? 1 : 0), lo};
}

// w >> k, for 0 < k.
std::uint64_t shifted_right(const Wide& w, int k) {
  if (k >= 128) {
    return 0;
  }
  if (k >= 64) {
    return w.hi >> (k - 64);
  }
  return (w.lo >> k) | (w.hi << (64 - k));
}

// Bit k of w, and whether any bit below k is set.
bool bit(const Wide& w, int k) {
  if (k >= 128) {
    return false;
  }
  return ((k >= 64 ? w.hi >> (k - 64) : w.lo >> k) & 1U) != 0;
}

bool any_below(const Wide& w, int k) {
  if (k >= 128) {
    return w.hi != 0 || w.lo != 0;
  }
  if (k >= 64) {
    return w.lo != 0 || (w.hi & ((std::uint64_t{1} << (k - 64)) - 1)) != 0;
  }
  return (w.lo & ((std::uint64_t{1} << k) - 1)) != 0;
}

// Two decimal digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t k = 0; k < 100; ++k) {
    pairs[2 * k] = static_cast<char>('0' + k / 10);
    pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

char* two_digits(char* out, std::uint32_t k) {
  std::memcpy(out, &kDigitPairs[std::size_t{2} * k], 2);
  return out + 2;
}

// round(|value| * Scale), the tie to even, from the exact binary value: the
// significand times Scale in integers.
template <std::uint32_t Scale>
std::uint64_t scaled_exactly(double magnitude) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // magnitude = significand * 2^-shift, with shift at least 21 below 2^32
  const std::uint64_t significand = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = 1075 - (biased == 0 ? 1 : biased);
  const Wide product = times(significand, Scale);
  std::uint64_t scaled = shifted_right(product, shift);
  if (bit(product, shift - 1) && (any_below(product, shift - 1) || (scaled & 1U) != 0)) {
    ++scaled;
  }
  return scaled;
}

// round(|value| * Scale) as printf rounds it. The product in doubles is
// within half an ulp of the exact one, so unless it lies that close to a
// halfway point it rounds the same way; the rare close cases, ties
// included, are settled exactly.
template <std::uint32_t Scale>
std::uint64_t scaled(double magnitude) {
  const double x = magnitude * Scale;
  const auto whole = static_cast<std::uint64_t>(x);
  const double part = x - static_cast<double>(whole);  // exact
  const double margin = x * 0x1p-50;
  if (part < 0.5 - margin) {
    return whole;
  }
  if (part > 0.5 + margin) {
    return whole + 1;
  }
  return scaled_exactly<Scale>(magnitude);
}

// printf's "%.6f" or "%.3f" for a finite value below 2^32 in magnitude,
// the values a report shows.
template <int Decimals>
char* small_fixed(char* out, double value) {
  constexpr std::uint32_t kScale = Decimals == 6 ? 1000000 : 1000;
  if (std::signbit(value)) {
    *out++ = '-';
  }
  const std::uint64_t n = scaled<kScale>(std::fabs(value));
  const std::uint64_t whole = n / kScale;
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else {
    out = std::to_chars(out, out + 20, whole).ptr;
  }
  *out++ = '.';
  const auto rest = static_cast<std::uint32_t>(n % kScale);
  if constexpr (Decimals == 6) {
    out = two_digits(out, rest / 10000);
    out = two_digits(out, rest / 100 % 100);
    return two_digits(out, rest % 100);
  } else {
    *out++ = static_cast<char>('0' + rest / 100);
    return two_digits(out, rest % 100);
  }
}

}  // namespace

char* format_fixed(char* out, double value, int decimals) {
  if (std::fabs(value) < 0x1p32) {
    if (decimals == 6) {
      return small_fixed<6>(out, value);
    }
    if (decimals == 3) {
      return small_fixed<3>(out, value);
    }
  }
  return std::to_chars(out, out + 400, value, std::chars_format::fixed, decimals).ptr;
}

void Output::long_text(std::string_view s) {
  while (!s.empty()) {
    make_room(1);
    const std::size_t part = std::min(s.size(), kCapacity - used_);
    std::memcpy(buffer_.data() + used_, s.data(), part);
    used_ += part;
    s.remove_prefix(part);
  }
}

void Output::integer(std::int64_t value) {
  make_room(kNumberRoom);
  char* const begin = buffer_.data() + used_;
  used_ += static_cast<std::size_t>(std::to_chars(begin, begin + kNumberRoom, value).ptr - begin);
}

bool Output::flush() {
  if (failed_) {
    used_ = 0;
    return false;
  }
  errno = 0;
  failed_ = (used_ > 0 && !xor_os::write_block(stream_, buffer_.data(), used_)) ||
            std::fflush(stream_) != 0;
  error_ = failed_ ? errno : 0;
  used_ = 0;
  return !failed_;
}

std::string with_why(const std::string& message, const Output& out) {
  const std::string why = out.why();
  return why.empty() ? message : message + ": " + why;
}

std::string Output::why() const {
  if (error_ == 0) {
    return "";
  }
  if (error_ == EBADF) {
    return "wyjscie jest zamkniete";  // the null device, opened for reading in its place
  }
  if (error_ == EINVAL) {
    // What Windows says of a pipe whose reader has gone, and a device of
    // writing that takes none.
    return "wyjscie nie przyjmuje zapisu";
  }
  return plain_reason(error_, false);
}

}  // namespace xor_console
