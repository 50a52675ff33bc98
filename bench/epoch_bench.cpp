// The cost of one epoch: its arithmetic, and its report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "console/output.h"
#include "console/report.h"
#include "network/network.h"

namespace {

xor_net::Network started() {
  xor_net::Network n;
  n.wsp_ucz = 5;
  n.beta = 1;
  xor_net::load(n);
  return n;
}

// Epochs of the 5/1 run, over and over, so every stage of training is timed.
void BM_EpochArithmetic(benchmark::State& state) {
  xor_net::Network n = started();
  for (auto _ : state) {
    if (xor_net::epoch(n)) {
      n = started();
    }
    benchmark::DoNotOptimize(n.W);
  }
}
BENCHMARK(BM_EpochArithmetic);

// The blank line and the report of one epoch, into the output buffer, for
// the outputs of epochs from all through the 5/1 run in turn (a sample small
// enough to stay in cache, as the one state of the real run does).
void BM_EpochReport(benchmark::State& state) {
  std::vector<xor_net::Network> run;
  xor_net::Network n = started();
  while (!xor_net::epoch(n)) {
    if (n.epoka % 16 == 0) {
      run.push_back(n);
    }
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  {
    xor_console::Output out(sink);
    std::size_t k = 0;
    for (auto _ : state) {
      out.text("\n");
      xor_console::report_epoch(out, run[k]);
      k = k + 1 == run.size() ? 0 : k + 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 60);
  }
  std::fclose(sink);
}
BENCHMARK(BM_EpochReport);

}  // namespace
