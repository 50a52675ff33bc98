// The one digest of bits that the programs keep or compare: 64-bit FNV-1a
// over bytes, a word's eight bytes lowest first; and the one mix of a word
// (SplitMix64's). The arithmetic's fingerprint in state files' headers, a
// grid's values and slots there, the atlas's row checks and the argument
// stream of the exp proofs are made by them, so their steps never change.
#pragma once

#include <cstdint>
#include <cstring>

namespace xor_net {

// Mixes a word so that every input bit moves about half the output bits.
constexpr std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
  z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
  return z ^ (z >> 31U);
}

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
