// Each vector exp this machine runs against the C library's, on as many
// seeded random arguments as asked (over all the network meets, |x| up to
// 750) and on the start check's special cases, on every core.
// Usage: xor_exp_check [count]    (default 10^9 for each form); status 1 on
// any difference.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "network/vector.h"
#include "run/lanes.h"

namespace {

// True when `form` gives the C library's bits on `count` arguments.
bool agrees(xor_net::Form form, std::uint64_t count) {
  constexpr std::uint64_t kBlock = 1 << 20;
  const std::uint64_t blocks = (count + kBlock - 1) / kBlock;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> differs{false};
  const auto start = std::chrono::steady_clock::now();
  if (const auto x = xor_net::exp_difference(form, xor_net::exp_check_arguments(0))) {
    std::printf("%s: difference at x = %.17g\n", xor_net::form_name(form), *x);
    return false;
  }
  const auto work = [&] {
    std::vector<double> xs(kBlock);
    for (std::uint64_t b = next++; b < blocks && !differs; b = next++) {
      std::mt19937_64 random(b);
      std::uniform_real_distribution<double> wide(-750.0, 750.0);
      std::uniform_real_distribution<double> near(-20.0, 20.0);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = i % 2 == 0 ? wide(random) : near(random);
      }
      if (const auto x = xor_net::exp_difference(form, xs)) {
        std::printf("%s: difference at x = %.17g\n", xor_net::form_name(form), *x);
        differs = true;
      }
    }
  };
  std::vector<std::thread> pool(std::max(1U, std::thread::hardware_concurrency()));
  std::generate(pool.begin(), pool.end(), [&] { return std::thread(work); });
  for (auto& t : pool) {
    t.join();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %llu arguments and the special cases, %s, %.1f s on %zu threads\n",
              xor_net::form_name(form), static_cast<unsigned long long>(blocks) * kBlock,
              differs ? "DIFFERENCES" : "no difference", seconds, pool.size());
  return !differs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ULL;
  bool all = true;
  bool any = false;
  for (const xor_net::Form form : xor_net::kForms) {
    const xor_run::Path& path = xor_run::form_path(form);
    if (!path.vector) {
      std::printf("%s: not checked: %s\n", xor_net::form_name(form), path.why.c_str());
      continue;
    }
    any = true;
    all = agrees(form, count) && all;
  }
  return any && all ? 0 : 1;
}
