// How fast the state file records cells: a sweep of cheap cells finishes
// hundreds of thousands a second, and recording must keep up. Cells come in
// batches as a sweep's threads hand them on, a little out of order; every
// batch is followed by a tick, and the file is put on the disk at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "state/state.h"

namespace {

constexpr std::int64_t kLimit = 1000000;

// 2^20 cells (1024 x 1024) in batches of the first argument, shuffled in
// spans of the second: a span of the whole grid is the worst order.
void BM_StateRecord(benchmark::State& state) {
  const auto batch = static_cast<std::size_t>(state.range(0));
  const auto span = static_cast<std::size_t>(state.range(1));
  constexpr std::uint64_t kCells = 1U << 20U;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("xor_state_bench_" + std::to_string(getpid()) + ".st"))
                               .string();
  std::vector<xor_grid::IndexedCell> cells(kCells);
  for (std::uint64_t k = 0; k < kCells; ++k) {
    cells[k] = {k, {xor_grid::State::trained, static_cast<std::int64_t>(1 + k % 30000)}};
  }
  std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same shuffle each run
  for (std::size_t at = 0; at < cells.size(); at += span) {
    std::shuffle(cells.begin() + static_cast<std::ptrdiff_t>(at),
                 cells.begin() + static_cast<std::ptrdiff_t>(std::min(at + span, cells.size())),
                 random);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    xor_grid::StateFile file;
    if (!file.open(path, "xor_sweep: plik stanu, wersja 2\nproba\n\n", kCells, kLimit)) {
      state.SkipWithError(file.error().c_str());
      break;
    }
    state.ResumeTiming();
    for (std::size_t at = 0; at < cells.size(); at += batch) {
      const auto end =
          cells.begin() + static_cast<std::ptrdiff_t>(std::min(at + batch, cells.size()));
      if (!file.record({cells.begin() + static_cast<std::ptrdiff_t>(at), end}) || !file.tick()) {
        state.SkipWithError(file.error().c_str());
        break;
      }
    }
    if (!file.close()) {
      state.SkipWithError(file.error().c_str());
    }
  }
  std::filesystem::remove(path);
  state.counters["cells_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StateRecord)
    ->Args({16, 16})
    ->Args({1024, 65536})
    ->Args({1024, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading a whole 1024 x 1024 state file back, as a finished run reused does.
void BM_StateReadBack(benchmark::State& state) {
  constexpr std::uint64_t kCells = 1U << 20U;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("xor_state_bench_read_" + std::to_string(getpid()) + ".st"))
                               .string();
  const std::string header = "xor_sweep: plik stanu, wersja 2\nproba\n\n";
  {
    xor_grid::StateFile file;
    std::vector<xor_grid::IndexedCell> cells;
    for (std::uint64_t k = 0; k < kCells; ++k) {
      cells.push_back({k, {xor_grid::State::trained, 1}});
    }
    if (!file.open(path, header, kCells, kLimit) || !file.record(cells) || !file.close()) {
      state.SkipWithError(file.error().c_str());
      return;
    }
  }
  for (auto _ : state) {
    xor_grid::StateFile file;
    if (!file.open(path, header, kCells, kLimit)) {
      state.SkipWithError(file.error().c_str());
      break;
    }
    std::uint64_t n = 0;
    while (file.next_known()) {
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  std::filesystem::remove(path);
  state.counters["cells_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StateReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
