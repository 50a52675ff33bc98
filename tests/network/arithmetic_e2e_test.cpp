// The real trainers against the copies of exp: for pairs whose stop epoch
// hangs on exp's last bits, each arithmetic's run is what the trainer of
// that platform prints: this machine's trainer, the same trainer with
// glibc's FMA build hidden, the Windows trainer under Wine (these tests run
// again with it, see CMakeLists.txt), the AArch64 one under qemu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "run/arithmetics.h"
#include "run/run.h"
#include "run_program.h"

namespace {

struct Pair {
  const char* rate;
  const char* beta;
  double wsp_ucz;
  double beta_value;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.rate << "/" << p.beta; }

// The stop epoch the trainer prints for the pair, run with `environment`
// ("NAME=value " or empty) before it; its long transcript is cut to its end.
std::string trainers_epoch(const Pair& p, const std::string& environment) {
  const Result run = run_shell(std::string(p.rate) + "\n" + p.beta + "\n",
                               environment + "$TRAINER < \"$IN\" | tail -n 12 > \"$OUT\"", "",
                               Bounds{std::uint64_t{1} << 20, 60});
  const std::size_t results = run.out.rfind("Wyniki:");
  const std::size_t at = run.out.find("epoka: ", results == std::string::npos ? 0 : results);
  if (results == std::string::npos || at == std::string::npos) {
    ADD_FAILURE() << "no results: " << run.out << run.err;
    return "";
  }
  const std::size_t from = at + 7;
  return run.out.substr(from, run.out.find_first_not_of("0123456789", from) - from);
}

std::string copys_epoch(const Pair& p, xor_net::Exp exp) {
  const xor_run::Outcome o = xor_run::train(p.wsp_ucz, p.beta_value, 1000000, exp);
  return o.state == xor_run::State::trained ? std::to_string(o.epochs) : "not trained";
}

// The arithmetic of the trainer these tests drive: the Windows build's,
// the AArch64 build's (glibc's FMA build), or this machine's own.
std::optional<xor_net::Exp> trainers_arithmetic() {
  if (windows_build()) {
    return xor_net::Exp::mingw;
  }
  if (std::getenv("XOR_EMULATED") != nullptr) {
    return xor_net::Exp::glibc_fma;
  }
  if (const auto here = xor_run::platform_arithmetic()) {
    return here->exp;
  }
  return std::nullopt;
}

class Trainer : public testing::TestWithParam<Pair> {};

TEST_P(Trainer, StopsWhereTheCopyOfItsExpStops) {
  const std::optional<xor_net::Exp> exp = trainers_arithmetic();
  ASSERT_TRUE(exp.has_value()) << "this machine's exp is none of the copies";
  if (!xor_net::exp_built(*exp)) {
    GTEST_SKIP() << "no copy of that exp in this build";
  }
  EXPECT_EQ(trainers_epoch(GetParam(), ""), copys_epoch(GetParam(), *exp));
}

// The same trainer on glibc's SSE2 build of exp.
TEST_P(Trainer, WithoutFmaStopsWhereTheSse2CopyStops) {
#if !defined(__GLIBC__) || !defined(__x86_64__)
  GTEST_SKIP() << "glibc on x86-64 only";
#endif
  if (windows_build() || std::getenv("XOR_EMULATED") != nullptr) {
    GTEST_SKIP() << "the tunable is glibc's on x86-64";
  }
  EXPECT_EQ(trainers_epoch(GetParam(), "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "),
            copys_epoch(GetParam(), xor_net::Exp::glibc_sse2));
}

INSTANTIATE_TEST_SUITE_P(Pairs, Trainer,
                         testing::Values(Pair{"1.75", "1.5", 1.75, 1.5}, Pair{"3", "1.5", 3, 1.5},
                                         Pair{"5.75", "1.25", 5.75, 1.25}, Pair{"2.5", "2", 2.5, 2},
                                         Pair{"8", "0.875", 8, 0.875}));

}  // namespace
