#include "atlas/arithmetic.h"

#include <array>
#include <cmath>
#include <cstring>

namespace xor_atlas {

std::uint64_t exp_fingerprint() {
  // Arguments where glibc's FMA and SSE2 routines and mingw-w64's each give
  // a last bit of their own.
  constexpr std::array<double, 6> kArguments = {
      -0x1.0c191bdbcf02ap+5, -0x1.16f984325008dp+4, -0x1.1472b64ece4d2p+4,
      0x1.1128d2cf87c54p+4,  -0x1.c46f9f8392afcp+3, 0x1.c1db51646c028p+3,
  };
  std::uint64_t h = 0xcbf29ce484222325U;  // FNV-1a over the results' bits
  for (const double argument : kArguments) {
    volatile double x = argument;  // read at run time, never folded
    const double y = std::exp(x);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    for (unsigned k = 0; k < 8; ++k) {
      h = (h ^ ((bits >> (8 * k)) & 0xFFU)) * 0x100000001b3U;
    }
  }
  return h;
}

}  // namespace xor_atlas
