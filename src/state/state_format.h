// The state file's format, apart from any file: a text header that names the
// grid, the limit and the arithmetic, then one slot of a fixed size for each
// cell of the grid, in grid order. A slot holds the cell's epochs and state
// and a check of both and of the slot's place; all zeros means "not yet
// known". Each slot is written once, where it lies, so damage to one byte
// touches one cell only, and a slot torn by a kill or a power loss reads as
// unknown, as does one damaged in any way the check sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "plan/plan.h"
#include "plan/range.h"

namespace xor_grid {

// How a state file of this format begins, how one of the earlier format
// began, and what begins both. The format has a version of its own, which
// changes only when the slots or the header do; the earlier one was written
// by the program of kOldFormatProgram alone, the last that can finish it.
inline constexpr const char* kStateMagic = "xor_sweep: plik stanu, wersja 2\n";
inline constexpr const char* kStateMagicOld = "xor_sweep: plik stanu, wersja 1\n";
inline constexpr const char* kStateMagicStem = "xor_sweep: plik stanu";
inline constexpr int kStateFormat = 2;
inline constexpr int kOldStateFormat = 1;
inline constexpr const char* kOldFormatProgram = "xor_sweep 1.0.0";

// The header that names the plan's grid of values, its limit and the
// arithmetic of this build; it ends with an empty line. Only a grid under
// this build's own arithmetic has a state file.
std::string state_header(const Plan& plan);

// Where a header of `size` bytes has the first slot follow it: the next
// multiple of 4096, so that no slot straddles a disk's sector.
std::uint64_t first_slot_at(std::uint64_t header_size);

// The shape of every slot for one limit.
class SlotFormat {
 public:
  explicit SlotFormat(std::int64_t limit);

  // 8 bytes while the epochs leave the check at least 24 bits, 16 beyond.
  std::size_t bytes() const { return bytes_; }

  void encode(const IndexedCell& cell, unsigned char* slot) const;

  enum class Read { unknown, known, damaged };
  // Reads the slot of cell `index`; `cell` is set when it is known.
  Read decode(std::uint64_t index, const unsigned char* slot, Cell& cell) const;

 private:
  std::uint64_t check(std::uint64_t index, std::uint64_t value) const;

  std::int64_t limit_;
  unsigned value_bits_;  // the epochs and two bits of state
  unsigned check_bits_;
  std::size_t bytes_;
};

}  // namespace xor_grid
