#include "run/arithmetics.h"

#include <array>
#include <cstdint>

#include "network/exp_stream.h"

namespace xor_run {

namespace {

constexpr std::uint64_t kChecked = 8192;
constexpr std::uint64_t kChunk = 1024;
// Must divide evenly: a remainder would make folds_of() index past the array. Changing either size
// also invalidates the recorded folds.
constexpr std::size_t kChunks = kChecked / kChunk;
using Folds = std::array<std::uint64_t, kChunks>;

struct Known {
  LabArithmetic arithmetic;
  // The fingerprints of the real routine's results over the check
  // arguments, a chunk at a time: `xor_exp_table platform 8192 1024` run
  // with that routine.
  Folds recorded;
};

const std::array<Known, 3> kKnown = {{
    {{xor_net::Exp::glibc_fma, "fma", "Linux, exp glibc z FMA"},
     {0xf935db15c5c746caU, 0x24b579bef0b50742U, 0x1e416e0cc28424e1U, 0x606144a13d85db9bU,
      0x4c1dcaad80f4f493U, 0x4c7e1f088eeb56d1U, 0x33d3e7f73a405de4U, 0x1c628361dbcd9a3eU}},
    {{xor_net::Exp::glibc_sse2, "sse2", "Linux, exp glibc bez FMA"},
     {0xf935db15c5c746caU, 0x24b579bef0b50742U, 0x1e416e0cc28424e1U, 0x606144a13d85db9bU,
      0x4c1dcaad80f4f493U, 0x4c7e1f088eeb56d1U, 0xf59780f47f08b705U, 0x37517f1dc8bb8d69U}},
    {{xor_net::Exp::mingw, "windows", "Windows, exp mingw-w64"},
     {0x40241d70ced4bfb3U, 0x011c1f25ddc706deU, 0x1c6205ca8c73fe46U, 0x606144a13d85db9bU,
      0xff704639a7ae9716U, 0x4c7e1f088eeb56d1U, 0x33d3e7f73a405de4U, 0x37517f1dc8bb8d69U}},
}};

Folds folds_of(xor_net::ExpFunction exp) {
  Folds folds{};
  std::array<double, kChunk> arguments{};
  for (std::size_t chunk = 0; chunk < kChunks; ++chunk) {
    for (std::size_t k = 0; k < kChunk; ++k) {
      arguments[k] = xor_net::exp_stream_argument(chunk * kChunk + k);
    }
    folds[chunk] = xor_net::fingerprint(exp, arguments.data(), arguments.size());
  }
  return folds;
}

struct Checked {
  std::vector<LabArithmetic> trusted;
  std::vector<std::string> refusals;
  std::vector<std::string> missing;
  std::optional<LabArithmetic> platform;
};

const Checked& checked() {
  static const Checked result = [] {
    Checked c;
    const Folds platform = folds_of(xor_net::exp_platform);
    for (const Known& k : kKnown) {
      const std::string without =
          std::string("bez kolumny ") + k.arithmetic.column + " (" + k.arithmetic.name + "): ";
      if (!xor_net::exp_built(k.arithmetic.exp)) {
        // Only the x87 copy is ever left out of a build.
        c.missing.push_back(without +
                            "ta kompilacja nie ma jej kopii exp, ktora liczy instrukcjami x87 "
                            "procesorow x86");
        continue;
      }
      const Folds copy = folds_of(xor_net::exp_function(k.arithmetic.exp));
      // Stops at the first chunk that disagrees; reaching kChunks means all agree. With differs =
      // 6 the message names arguments 6144 to 7167.
      std::size_t differs = 0;
      while (differs < kChunks && copy[differs] == k.recorded[differs]) {
        ++differs;
      }
      if (differs < kChunks) {
        c.refusals.push_back(
            std::string("kopia exp \"") + k.arithmetic.name +
            "\" nie jest uzywana: przy starcie dala inne bity niz prawdziwa funkcja dla "
            "ktoregos z argumentow " +
            std::to_string(differs * kChunk) + " do " + std::to_string((differs + 1) * kChunk - 1) +
            " ciagu sprawdzajacego");
        // Reuses the refusal just pushed, so this must come after that push.
        c.missing.push_back(without + c.refusals.back());
        continue;
      }
      c.trusted.push_back(k.arithmetic);
      // Only copies that passed get here, and the recorded rows all differ, so at most one can
      // match the platform's folds.
      if (!c.platform && copy == platform) {
        c.platform = k.arithmetic;
      }
    }
    return c;
  }();
  return result;
}

}  // namespace

const std::vector<LabArithmetic>& lab_arithmetics() { return checked().trusted; }

const std::vector<std::string>& lab_arithmetic_refusals() { return checked().refusals; }

const std::vector<std::string>& lab_arithmetics_missing() { return checked().missing; }

bool trusted(xor_net::Exp exp) {
  // Answered before lab_arithmetics() is touched, so asking about the platform does not start the
  // check.
  if (exp == xor_net::Exp::platform) {
    return true;
  }
  for (const LabArithmetic& a : lab_arithmetics()) {
    if (a.exp == exp) {
      return true;
    }
  }
  return false;
}

std::optional<LabArithmetic> platform_arithmetic() { return checked().platform; }

}  // namespace xor_run
