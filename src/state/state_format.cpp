#include "state/state_format.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "network/digest.h"
#include "plan/arithmetic.h"
#include "text/number.h"

namespace xor_grid {

namespace {

constexpr std::uint64_t kBlock = 4096;

std::string hex(std::uint64_t v) { return xor_text::hex(v, 16); }

// The digest of the values' bits: two grids with the same first and last
// values and counts still differ here when any value differs.
std::uint64_t values_digest(const std::vector<GridValue>& values) {
  xor_net::Digest digest;
  for (const GridValue& v : values) {
    digest.add_double(v.value);
  }
  return digest.value();
}

std::string axis_line(const char* name, const std::vector<GridValue>& values) {
  return std::string(name) + ": " + std::to_string(values.size()) + " wartosci, od " +
         (values.empty() ? "" : values.front().text) + " do " +
         (values.empty() ? "" : values.back().text) + ", skrot " + hex(values_digest(values)) +
         "\n";
}

std::uint64_t low_bits(unsigned n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

unsigned width(std::uint64_t v) {
  unsigned n = 0;
  for (; v != 0; v >>= 1U) {
    ++n;
  }
  return n;
}

unsigned parity(std::uint64_t v) {
  for (unsigned shift = 32; shift > 0; shift >>= 1U) {
    v ^= v >> shift;
  }
  return static_cast<unsigned>(v & 1U);
}

void put_le(std::uint64_t v, unsigned char* at) {
  for (unsigned k = 0; k < 8; ++k) {
    at[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFFU);
  }
}

std::uint64_t get_le(const unsigned char* at) {
  std::uint64_t v = 0;
  for (unsigned k = 0; k < 8; ++k) {
    v |= static_cast<std::uint64_t>(at[k]) << (8 * k);
  }
  return v;
}

constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;

}  // namespace

std::string state_header(const Plan& plan) {
  assert(!plan.listed() && plan.arithmetics().empty());
  const SlotFormat format(plan.limit());
  return std::string(kStateMagic) + axis_line("uczenie", plan.rates()) +
         axis_line("beta", plan.betas()) + "limit-epok: " + std::to_string(plan.limit()) + "\n" +
         "arytmetyka: " + arithmetic_name(arithmetic_fingerprint()) + "\n" +
         "komorka: " + std::to_string(format.bytes()) + " bajtow\n\n";
}

std::uint64_t first_slot_at(std::uint64_t header_size) {
  return (header_size + kBlock - 1) / kBlock * kBlock;
}

// A slot, as little-endian words: bit 0 and the slot's last bit always set,
// so that a slot torn at any byte, from either end, lacks one of them; the
// value (epochs * 4 + state) from bit 1; the check after it. The check's
// lowest bit is the value's parity, so that every single flipped bit is
// seen; the rest is a mix of the value and the slot's index, so that a slot
// copied to another place, or garbage, is seen too but for a chance of one
// in 2^23 or less.
SlotFormat::SlotFormat(std::int64_t limit)
    : limit_(limit), value_bits_(width(static_cast<std::uint64_t>(limit)) + 2) {
  // 8 bytes hold the two marks, the value and the check.
  if (64 - 2 - value_bits_ >= 24) {
    bytes_ = 8;
    check_bits_ = 64 - 2 - value_bits_;
  } else {
    bytes_ = 16;
    check_bits_ = 63;
  }
}

std::uint64_t SlotFormat::check(std::uint64_t index, std::uint64_t value) const {
  const std::uint64_t h = xor_net::mix(xor_net::mix(value) ^ index);
  return ((h << 1U) | parity(value)) & low_bits(check_bits_);
}

void SlotFormat::encode(const IndexedCell& cell, unsigned char* slot) const {
  const std::uint64_t value = static_cast<std::uint64_t>(cell.cell.epochs) << 2U |
                              static_cast<std::uint64_t>(cell.cell.state);
  const std::uint64_t c = check(cell.index, value);
  if (bytes_ == 8) {
    put_le(1U | value << 1U | c << (value_bits_ + 1) | kTop, slot);
  } else {
    put_le(1U | value << 1U, slot);
    put_le(c | kTop, slot + 8);
  }
}

SlotFormat::Read SlotFormat::decode(std::uint64_t index, const unsigned char* slot,
                                    Cell& cell) const {
  const std::uint64_t first = get_le(slot);
  const std::uint64_t last = bytes_ == 8 ? first : get_le(slot + 8);
  if (first == 0 && last == 0) {
    return Read::unknown;
  }
  const std::uint64_t value = (first >> 1U) & low_bits(value_bits_);
  std::uint64_t c = 0;
  std::uint64_t unused = 0;  // bits no slot sets
  if (bytes_ == 8) {
    c = (first >> (value_bits_ + 1)) & low_bits(check_bits_);
  } else {
    c = last & low_bits(check_bits_);
    unused = first >> (value_bits_ + 1);
  }
  const auto epochs = static_cast<std::int64_t>(value >> 2U);
  const auto state = static_cast<State>(value & 3U);
  const bool sound = (first & 1U) != 0 && (last & kTop) != 0 && unused == 0 &&
                     c == check(index, value) && epochs >= 1 && epochs <= limit_ &&
                     (state != State::limit || epochs == limit_);
  if (!sound) {
    return Read::damaged;
  }
  cell = {state, epochs};
  return Read::known;
}

}  // namespace xor_grid
