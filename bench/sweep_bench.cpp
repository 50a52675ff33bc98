// The sweep's speed: epochs per second on one thread, and with every core on
// a grid whose cells all train.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "grid/sweep.h"

namespace {

// One cell of the sweep, the 5/1 pair: 18384 epochs. Compare its time per
// epoch with BM_EpochArithmetic.
void BM_SweepCell(benchmark::State& state) {
  for (auto _ : state) {
    const xor_grid::Cell cell = xor_run::train(5, 1, 1000000);
    benchmark::DoNotOptimize(cell);
  }
  state.counters["epochs_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 18384, benchmark::Counter::kIsRate);
  state.counters["ns_per_epoch"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 18384,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SweepCell);

// 0.05 to 0.3 by 0.00125 against beta 4.5 to 5.5 by 0.125: 1809 cells, all
// trained, none longer than about 2600 epochs, so that the threads can share
// them out evenly.
std::vector<double> rates() {
  std::vector<double> v;
  for (int k = 40; k <= 240; ++k) {
    v.push_back(k / 800.0);
  }
  return v;
}
const std::vector<double> kBetas = {4.5, 4.625, 4.75, 4.875, 5, 5.125, 5.25, 5.375, 5.5};

void BM_SweepGrid(benchmark::State& state) {
  const std::vector<double> r = rates();
  std::int64_t epochs = 0;
  for (const xor_grid::Cell& c : xor_grid::sweep(r, kBetas, 1000000, 1)) {
    if (c.state != xor_grid::State::trained) {
      state.SkipWithError("a cell of the grid did not train");
      return;
    }
    epochs += c.epochs;
  }
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(xor_grid::sweep(r, kBetas, 1000000, threads));
  }
  state.counters["threads"] = threads;
  state.counters["epochs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(epochs),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SweepGrid)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<std::int64_t>(std::max(1U, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
