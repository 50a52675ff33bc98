/*
 * Decides which built-in copies of exp may stand in for the real routines on lab machines. Each
 * copy is run over a fixed stream of arguments, its results are folded chunk by chunk, and the
 * folds are compared with recorded ones. The first call that needs an answer does this work inside
 * checked(), and its static result serves the public functions afterwards, so the references they
 * return stay valid for the rest of the process.
 */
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
  // The real routine's results over the check arguments, folded a chunk at
  // a time: `xor_exp_table platform 8192 1024` run with that routine.
  Folds recorded;
};

const std::array<Known, 3> kKnown = {{
    {{xor_net::Exp::glibc_fma, "fma", "Linux, exp glibc z FMA"},
     {0xe509ba16ed05dc9cU, 0x4ffe9fa556c18b08U, 0x48a7638df58675beU, 0xe465b2932a141dbbU,
      0x083c0cc8d16731eeU, 0x359ffe192c9d088aU, 0x435b8c25a1c1d09eU, 0x9a89a8d60b4ecfb7U}},
    {{xor_net::Exp::glibc_sse2, "sse2", "Linux, exp glibc bez FMA"},
     {0xe509ba16ed05dc9cU, 0x4ffe9fa556c18b08U, 0x48a7638df58675beU, 0xe465b2932a141dbbU,
      0x083c0cc8d16731eeU, 0x359ffe192c9d088aU, 0x39d7f5c6a59984d6U, 0xf0d65eee0e563c3bU}},
    {{xor_net::Exp::mingw, "windows", "Windows, exp mingw-w64"},
     {0x59bd21cde47e6e4cU, 0x5aa5d5752ddfbc0cU, 0x6bdd7dfc57b84102U, 0xe465b2932a141dbbU,
      0x05a137f914fd8f78U, 0x359ffe192c9d088aU, 0x435b8c25a1c1d09eU, 0xf0d65eee0e563c3bU}},
}};

Folds folds_of(xor_net::ExpFunction exp) {
  Folds folds{};
  for (std::uint64_t k = 0; k < kChecked; ++k) {
    std::uint64_t& fold = folds[static_cast<std::size_t>(k / kChunk)];
    // Each chunk restarts from kFoldStart, so its fold does not depend on earlier chunks and a
    // mismatch can be placed within 1024 arguments.
    fold = xor_net::fold(k % kChunk == 0 ? xor_net::kFoldStart : fold,
                         exp(xor_net::exp_stream_argument(k)));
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
