// The one digest of bits that the programs keep or compare: 64-bit FNV-1a
// over bytes, a word's eight bytes lowest first. The arithmetic's
// fingerprint in state files' headers, a grid's values there and the
// atlas's row checks are such digests, so its steps never change.
#pragma once

#include <cstdint>
#include <cstring>

namespace xor_net {

class Digest {
 public:
  void add_byte(std::uint8_t byte) { value_ = (value_ ^ byte) * kPrime; }

  void add_word(std::uint64_t word) {
    for (unsigned k = 0; k < 8; ++k) {
      add_byte(static_cast<std::uint8_t>((word >> (8 * k)) & 0xFFU));
    }
  }

  void add_double(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    add_word(bits);
  }

  std::uint64_t value() const { return value_; }

 private:
  static constexpr std::uint64_t kPrime = 0x100000001b3U;
  std::uint64_t value_ = 0xcbf29ce484222325U;
};

}  // namespace xor_net
