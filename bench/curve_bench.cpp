// xor_curve's cost: the 0.5/1 run (181755 epochs) recorded and drawn,
// against the same run's arithmetic alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "curve/picture.h"
#include "curve/record.h"
#include "run/run.h"
#include "text/number.h"

namespace {

constexpr std::int64_t kEpochs = 181755;

void per_epoch(benchmark::State& state) {
  state.counters["ns_per_epoch"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEpochs,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The trainer's arithmetic for the run, nothing watched.
void BM_RunArithmetic(benchmark::State& state) {
  for (auto _ : state) {
    const xor_run::Outcome end = xor_run::train(0.5, 1, 1000000);
    benchmark::DoNotOptimize(end);
  }
  per_epoch(state);
}
BENCHMARK(BM_RunArithmetic)->Unit(benchmark::kMillisecond);

// The same run with the error and the four outputs kept by pixel column,
// and both pictures drawn.
void BM_RunRecordedAndDrawn(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<xor_curve::Record> runs;
    runs.emplace_back(xor_text::Value{0.5, "0.5"}, xor_text::Value{1, "1"},
                      xor_curve::columns_to_keep(), true);
    xor_curve::record(runs.front(), 1000000, [](const xor_net::Network&, double) {});
    if (runs.front().outcome.epochs != kEpochs) {
      state.SkipWithError("the 0.5/1 run did not end where it should");
      return;
    }
    const std::string curve = xor_curve::learning_curve(runs, 1000000);
    const std::string surface = xor_curve::surface(runs.front(), 1000000);
    bytes = curve.size() + surface.size();
    benchmark::DoNotOptimize(bytes);
  }
  per_epoch(state);
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RunRecordedAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
