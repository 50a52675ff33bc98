#include "plan/arithmetic.h"

#include <array>
#include <optional>

#include "network/exp.h"
#include "network/exp_stream.h"
#include "run/arithmetics.h"
#include "text/number.h"

namespace xor_grid {

namespace {

// Found by comparing the routines over two million arguments in [-40, 40].
// Each routine gives one last bit other than the two others somewhere here:
// glibc on x86-64 picks its FMA routine or its SSE2 one by the CPU, and
// AArch64 rounds as the FMA one; mingw-w64 has its own.
constexpr std::array<double, 6> kArguments = {
    -0x1.0c191bdbcf02ap+5, -0x1.16f984325008dp+4,  // FMA alone
    -0x1.1472b64ece4d2p+4, 0x1.1128d2cf87c54p+4,   // SSE2 alone
    -0x1.c46f9f8392afcp+3, 0x1.c1db51646c028p+3,   // mingw-w64 alone
};

struct Known {
  std::uint64_t fingerprint;
  const char* name;
};

constexpr std::array<Known, 3> kKnown = {{
    {0x44b8e0ef54822f6eU, "glibc, exp z FMA (x86-64 z AVX2 i FMA, AArch64)"},
    {0xb644b8d78f0cc1ecU, "glibc, exp bez FMA (x86-64 z SSE2)"},
    {0x9968b4aa2a8e1660U, "mingw-w64 (Windows)"},
}};

}  // namespace

std::uint64_t arithmetic_fingerprint() {
  return xor_net::fingerprint(xor_net::exp_platform, kArguments.data(), kArguments.size());
}

std::string arithmetic_name(std::uint64_t fingerprint) {
  const std::string hex = xor_text::hex(fingerprint, 16);
  for (const Known& k : kKnown) {
    if (k.fingerprint == fingerprint) {
      return std::string(k.name) + ", skrot " + hex;
    }
  }
  return "nieznana biblioteka C, skrot " + hex;
}

std::string arithmetic_here() {
  const std::optional<xor_run::LabArithmetic> here = xor_run::platform_arithmetic();
  std::string line =
      here ? std::string("arytmetyka: ") + here->name +
                 " (exp tej maszyny rowny bit w bit swojej kopii, sprawdzone przy starcie)"
           : "arytmetyka: nieznana (" + arithmetic_name(arithmetic_fingerprint()) + ")";
  for (const std::string& refused : xor_run::lab_arithmetic_refusals()) {
    line += "\n" + refused;
  }
  return line;
}

std::string mixed_arithmetic(const std::vector<std::uint64_t>& by_process) {
  bool mixed = false;
  std::string lines;
  for (std::size_t k = 0; k < by_process.size(); ++k) {
    mixed = mixed || by_process[k] != by_process[0];
    lines += "\n  proces " + std::to_string(k) + ": " + arithmetic_name(by_process[k]);
  }
  if (!mixed) {
    return "";
  }
  return "procesy tego zadania licza rozna arytmetyka (exp bibliotek C ich maszyn), a jej "
         "ostatni bit moze zmienic epoke komorki o tysiace:" +
         lines + "\nUruchom zadanie na maszynach o tej samej arytmetyce.\n";
}

}  // namespace xor_grid
