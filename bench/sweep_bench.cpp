// The sweep's speed: epochs per second on one thread, and with every core on
// a grid whose cells all train.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/sweep.h"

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

xor_grid::Plan grid_of(const std::vector<double>& rates, const std::vector<double>& betas,
                       std::int64_t limit) {
  return xor_grid::Plan::grid(xor_grid::shortest_values(rates), xor_grid::shortest_values(betas),
                              limit);
}

// Every cell of the plan in grid order.
std::vector<xor_grid::Cell> cells_of(const xor_grid::Plan& plan, unsigned threads) {
  std::vector<xor_grid::Cell> cells;
  xor_grid::PlanCalls calls;
  calls.pair = [&cells](const xor_grid::PairCells& p) { cells.push_back(p.answer()); };
  xor_grid::sweep(plan, threads, calls, xor_grid::fastest());
  return cells;
}

void BM_SweepGrid(benchmark::State& state) {
  const xor_grid::Plan plan = grid_of(rates(), kBetas, 1000000);
  std::int64_t epochs = 0;
  for (const xor_grid::Cell& c : cells_of(plan, 1)) {
    if (c.state != xor_grid::State::trained) {
      state.SkipWithError("a cell of the grid did not train");
      return;
    }
    epochs += c.epochs;
  }
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(cells_of(plan, threads));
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

// The atlas's map: learning rates 0.0025 to 2.56 by 0.0025 against betas
// 0.01 to 10.24 by 0.01, 1024 x 1024 cells, at the limits of a quick look
// (1 and 10 epochs, where handing out the cells costs as much as training
// them) and of a real map (2000), on one thread and on every core. Only the
// engine: the cells are counted, not written.
std::vector<double> steps(double step) {
  std::vector<double> v;
  for (int k = 1; k <= 1024; ++k) {
    v.push_back(k * step);
  }
  return v;
}

void BM_SweepMap(benchmark::State& state) {
  const std::int64_t limit = state.range(0);
  const xor_grid::Plan plan = grid_of(steps(0.0025), steps(0.01), limit);
  const auto threads = static_cast<unsigned>(state.range(1));
  std::uint64_t cells = 0;
  std::int64_t epochs = 0;
  xor_grid::PlanCalls calls;
  calls.pair = [&](const xor_grid::PairCells& p) {
    ++cells;
    epochs += p.answer().epochs;
  };
  const xor_grid::BatchTrainer trainer = xor_grid::fastest();
  for (auto _ : state) {
    xor_grid::sweep(plan, threads, calls, trainer);
  }
  state.counters["threads"] = threads;
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.counters["epochs_per_s"] =
      benchmark::Counter(static_cast<double>(epochs), benchmark::Counter::kIsRate);
}

void map_cases(benchmark::internal::Benchmark* b) {
  const auto all = static_cast<std::int64_t>(std::max(1U, std::thread::hardware_concurrency()));
  for (const std::int64_t limit : {1, 10, 2000}) {
    for (const std::int64_t threads : {std::int64_t{1}, all}) {
      b->Args({limit, threads});
    }
  }
}
BENCHMARK(BM_SweepMap)
    ->Apply(map_cases)
    ->ArgNames({"limit", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
