// exp over the fixed argument stream (network/exp_stream.h), folded per
// chunk, so that a copy of exp can be compared with the routine it copies on
// another system: this program is built for Linux and for Windows alike.
// Usage: xor_exp_table ROUTINE COUNT [CHUNK]    one line a chunk: "K HASH"
//        xor_exp_table ROUTINE --each FIRST COUNT  one line an argument:
//                                                 "K ARGUMENT_BITS RESULT_BITS ARGUMENT"
// ROUTINE: platform (the C library's exp), fma, sse2, mingw (the copies).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "network/exp.h"
#include "network/exp_stream.h"
#include "network/mingw_exp.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: xor_exp_table platform|fma|sse2|mingw COUNT [CHUNK]\n"
               "       xor_exp_table platform|fma|sse2|mingw --each FIRST COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    return usage();
  }
  const std::string name = argv[1];
  xor_net::Exp exp = xor_net::Exp::platform;
  if (name == "fma") {
    exp = xor_net::Exp::glibc_fma;
  } else if (name == "sse2") {
    exp = xor_net::Exp::glibc_sse2;
  } else if (name == "mingw") {
    exp = xor_net::Exp::mingw;
  } else if (name != "platform") {
    return usage();
  }
  if (!xor_net::exp_built(exp)) {
    std::fprintf(stderr, "xor_exp_table: no copy of %s in this build\n", name.c_str());
    return 1;
  }
  const xor_net::ExpFunction f = xor_net::exp_function(exp);
  std::printf("x87 %d\n", xor_net::x87_control_word());
  if (std::strcmp(argv[2], "--each") == 0) {
    if (argc != 5) {
      return usage();
    }
    const std::uint64_t first = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[4], nullptr, 10);
    for (std::uint64_t k = first; k < first + count; ++k) {
      const double xy[2] = {xor_net::exp_stream_argument(k), f(xor_net::exp_stream_argument(k))};
      std::uint64_t bits[2] = {};
      std::memcpy(bits, xy, sizeof bits);
      std::printf("%" PRIu64 " %016" PRIx64 " %016" PRIx64 " %.17g\n", k, bits[0], bits[1], xy[0]);
    }
    return 0;
  }
  const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t chunk = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1U << 20;
  if (count == 0 || chunk == 0) {
    return usage();
  }
  std::vector<double> arguments;
  for (std::uint64_t start = 0; start < count; start += chunk) {
    arguments.clear();
    for (std::uint64_t k = start; k < start + chunk && k < count; ++k) {
      arguments.push_back(xor_net::exp_stream_argument(k));
    }
    std::printf("%" PRIu64 " %016" PRIx64 "\n", start / chunk,
                xor_net::fingerprint(f, arguments.data(), arguments.size()));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
