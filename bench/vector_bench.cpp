// Every path side by side, each vector form forced in turn: the exp alone,
// ns per cell-epoch on one thread over cells of every kind, and a map on
// every core. The argument "path" is 0 for the scalar path, 1 for AVX2, 2
// for AVX-512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "engine/sweep.h"
#include "network/vector.h"
#include "run/lanes.h"

namespace {

// Both exp benchmarks draw from here, and the fixed seed gives them the same 4096 values, so their
// times can be compared directly.
std::vector<double> arguments() {
  std::mt19937_64 random(3);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same every run
  std::uniform_real_distribution<double> near(-20.0, 20.0);
  std::vector<double> xs(4096);
  std::generate(xs.begin(), xs.end(), [&] { return near(random); });
  return xs;
}

// The library divides the total by the time and then inverts it, which leaves seconds per exp:
// 1000 iterations over 4096 values in 8.192 ms come out as 2 ns. `values` must be the number of
// exps in one iteration.
void exp_counters(benchmark::State& state, std::size_t values) {
  state.counters["ns_per_exp"] =
      benchmark::Counter(static_cast<double>(state.iterations() * values),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ExpScalar(benchmark::State& state) {
  const std::vector<double> xs = arguments();
  std::vector<double> ys(xs.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      ys[i] = std::exp(xs[i]);
    }
    // Letting the buffer's address escape keeps the compiler from dropping the loop as work nobody
    // reads.
    benchmark::DoNotOptimize(ys.data());
  }
  exp_counters(state, xs.size());
}
BENCHMARK(BM_ExpScalar);

// The vector form of a benchmark's "path" argument, if it is one that runs
// here; skips the benchmark with the reason otherwise.
bool form_of(benchmark::State& state, xor_net::Form& form) {
  form = state.range(0) == 2 ? xor_net::Form::avx512 : xor_net::Form::avx2;
  const xor_run::Path& path = xor_run::form_path(form);
  if (!path.vector) {
    state.SkipWithError(path.why.c_str());
  }
  return path.vector;
}

void BM_ExpVector(benchmark::State& state) {
  xor_net::Form form{};
  if (!form_of(state, form)) {
    return;
  }
  const std::vector<double> xs = arguments();
  std::vector<double> ys(xs.size());
  for (auto _ : state) {
    xor_net::exp_in_lanes(form, xs.data(), ys.data(), xs.size());
    benchmark::DoNotOptimize(ys.data());
  }
  exp_counters(state, xs.size());
}
BENCHMARK(BM_ExpVector)->ArgName("path")->Arg(1)->Arg(2);

// Every 8th pair of the grid rate 0.25..8 by 0.25 against beta 0.125..3 by
// 0.125 (trained, limit, nan and zastoj cells alike) at limit 20000.
std::vector<xor_run::Pair> pairs() {
  std::vector<xor_run::Pair> v;
  for (int r = 1; r <= 32; ++r) {
    for (int b = 1; b <= 24; ++b) {
      // r * 24 is always a multiple of 8, so the test comes down to b = 8, 16 or 24: betas 1, 2
      // and 3 at each of the 32 rates, 96 pairs in all.
      if ((r * 24 + b) % 8 == 0) {
        v.push_back({0.25 * r, 0.125 * b});
      }
    }
  }
  return v;
}
constexpr std::int64_t kLimit = 20000;

void BM_CellEpoch(benchmark::State& state) {
  const bool vector = state.range(0) != 0;
  xor_net::Form form{};
  if (vector && !form_of(state, form)) {
    return;
  }
  const std::vector<xor_run::Pair> cells = pairs();
  std::int64_t epochs = 0;
  for (auto _ : state) {
    std::size_t given = 0;
    epochs = 0;
    const xor_run::NextCell next = [&](std::uint64_t& id, xor_run::Pair& pair) {
      if (given == cells.size()) {
        return false;
      }
      id = given;
      pair = cells[given++];
      return true;
    };
    const xor_run::CellDone done = [&](std::uint64_t, const xor_run::Outcome& outcome) {
      epochs += outcome.epochs;
    };
    if (vector) {
      xor_run::train_cells_in_lanes(form, xor_net::Exp::platform, kLimit, next, done);
    } else {
      std::uint64_t id = 0;
      xor_run::Pair pair{};
      while (next(id, pair)) {
        done(id, xor_run::train(pair.wsp_ucz, pair.beta, kLimit));
      }
    }
  }
  state.counters["ns_per_cell_epoch"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(epochs),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CellEpoch)->ArgName("path")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The atlas's 1024 x 1024 map (rates 0.0025 to 2.56 by 0.0025, betas 0.01
// to 10.24 by 0.01) at limit 2000 on every core, each path in turn.
void BM_MapOnAllCores(benchmark::State& state) {
  const bool vector = state.range(0) != 0;
  xor_net::Form form{};
  if (vector && !form_of(state, form)) {
    return;
  }
  std::vector<double> rates(1024);
  std::vector<double> betas(1024);
  for (std::size_t k = 0; k < rates.size(); ++k) {
    rates[k] = static_cast<double>(k + 1) * 0.0025;
    betas[k] = static_cast<double>(k + 1) * 0.01;
  }
  const xor_grid::Plan plan = xor_grid::Plan::grid(xor_grid::shortest_values(rates),
                                                   xor_grid::shortest_values(betas), 2000);
  std::int64_t epochs = 0;
  xor_grid::PlanCalls calls;
  calls.pair = [&](const xor_grid::PairCells& p) { epochs += p.answer().epochs; };
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  const xor_grid::BatchTrainer trainer =
      vector ? xor_grid::in_lanes(xor_net::Exp::platform, form) : xor_grid::one_by_one();
  for (auto _ : state) {
    xor_grid::sweep(plan, threads, calls, trainer);
  }
  state.counters["threads"] = threads;
  state.counters["ns_per_cell_epoch"] = benchmark::Counter(
      static_cast<double>(epochs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapOnAllCores)
    ->ArgName("path")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
