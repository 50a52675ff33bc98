#include "network/exp_stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "network/digest.h"

namespace xor_net {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> make_specials() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> xs = {0.0,
                            -0.0,
                            kInf,
                            -kInf,
                            nan,
                            -nan,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max()};
  // Overflow, the last normal and the last subnormal result, mingw-w64's
  // bounds, and the edges of glibc's main path; each with its neighbours.
  for (const double edge : {709.782712893384, -708.3964185322641, -745.1332191019411,
                            7.09782712893383996843E2, -7.45133219101941108420E2, 0x1p-54, -0x1p-54,
                            512.0, -512.0, 1024.0, -1024.0, 1.0, -1.0, 40.0, -40.0}) {
    xs.insert(xs.end(), {edge, std::nextafter(edge, -kInf), std::nextafter(edge, kInf)});
  }
  // Where x log2(e) crosses an integer, the x87 routine's split changes.
  const double ln2 = 0x1.62e42fefa39efp-1;
  // From 2^-1075, half the smallest subnormal, to 2^1024, just past the largest double. These 2100
  // values of k give 6300 arguments; with the 11 + 15 * 3 before them the list holds 6356, repeats
  // included.
  for (int k = -1075; k <= 1024; ++k) {
    const double x = k * ln2;
    xs.insert(xs.end(), {x, std::nextafter(x, -kInf), std::nextafter(x, kInf)});
  }
  return xs;
}

// Built once, on first use, as exp_stream_argument() asks for the list at every call.
const std::vector<double>& specials() {
  static const std::vector<double> xs = make_specials();
  return xs;
}

std::uint64_t splitmix64(std::uint64_t k) {
  return mix(k * 0x9e3779b97f4a7c15U + 0x9e3779b97f4a7c15U);
}

// A point of [low, high) from 53 random bits.
double between(double low, double high, std::uint64_t random) {
  // 53 bits convert to a double exactly, so u is a multiple of 2^-53 below 1.
  const double u = static_cast<double>(random >> 11) * 0x1p-53;
  return low + (high - low) * u;
}

}  // namespace

std::uint64_t exp_stream_specials() { return specials().size(); }

double exp_stream_argument(std::uint64_t k) {
  if (k < specials().size()) {
    return specials()[static_cast<std::size_t>(k)];
  }
  const std::uint64_t random = splitmix64(k);
  switch (k % 8) {
    case 0:
    case 1:
    case 2:
    case 3:
      return between(-40.0, 40.0, random);
    case 4:
    case 5:
      return between(-750.0, 750.0, random);
    case 6:
      return between(-745.2, -708.3, random);
  }
  // The eighth of any bits at all: k % 8 is 7.
  double x = 0.0;
  std::memcpy(&x, &random, sizeof x);
  return x;
}

std::uint64_t fingerprint(ExpFunction exp, const double* arguments, std::size_t count) {
  Digest digest;
  for (std::size_t k = 0; k < count; ++k) {
    const volatile double x = arguments[k];
    digest.add_double(exp(x));
  }
  return digest.value();
}

}  // namespace xor_net
