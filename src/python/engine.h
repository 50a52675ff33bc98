// The sweep's engine as the Python module asks for it: the pairs and the
// arithmetics in, one epoch and one state a cell written straight into the
// caller's arrays. Nothing here knows Python, so that another front end can
// ask the same way; the training is the sweep's own (threads, batches, the
// vector path where this machine has it), never a copy of it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/exp.h"
#include "run/run.h"

namespace xor_py {

// Threads a sweep may be given, as xor_sweep's --watki.
constexpr unsigned kMostThreads = 1024;

// The largest limit of epochs, as xor_sweep's --limit-epok: 18 digits.
constexpr std::int64_t kMostLimit = 999999999999999999;

// What to train: every rate with every beta (a grid), or rates[k] with
// betas[k] (given pairs), each pair under every arithmetic of
// `arithmetics` or, when it is empty, under this machine's own.
struct Request {
  std::vector<double> rates;
  std::vector<double> betas;
  std::int64_t limit = 0;
  bool listed = false;
  std::vector<xor_net::Exp> arithmetics;
  unsigned threads = 1;
};

// Where the answers go: cell k (the pairs in order, row by row for a grid,
// each pair's arithmetics side by side) at epochs[k] and states[k], the
// state as its xor_run::State code.
struct Answers {
  std::int64_t* epochs;
  std::int8_t* states;
};

// Why the request cannot be trained, in English for Python's ValueError;
// empty when it can. The bounds are xor_sweep's.
std::string refusal(const Request& request);

// Cells the answers must hold; only for a request without refusal.
std::uint64_t cell_count(const Request& request);

// Trains every cell into `answers`. `keep_going` is called on the calling
// thread at least ten times a second with the number of cells done; false
// stops the sweep, and then, once every thread it started has ended, the
// call returns false with the cells not trained left as they were.
bool train(const Request& request, const Answers& answers,
           const std::function<bool(std::uint64_t)>& keep_going);

// A block of memory from malloc or realloc, freed with free.
struct FreeMemory {
  void operator()(double* p) const { std::free(p); }
};

// How a run ended: by the trainer's own rule, by `keep_going`, or when the
// system gave no more memory for its outputs.
enum class RunEnd { ended, stopped, no_memory };

// One run: Y0..Y3 of every epoch, epoch after epoch (4 * epochs values),
// and how it ended. The outputs grow as the run goes, so that a run that
// trains early takes little memory whatever its limit; a run that did not
// end by the trainer's rule keeps none.
struct Run {
  std::unique_ptr<double[], FreeMemory> outputs;
  std::int64_t epochs = 0;
  xor_run::Outcome outcome{};
  RunEnd end = RunEnd::ended;
};

// Why the pair cannot be run, in English; empty when it can.
std::string run_refusal(double rate, double beta, std::int64_t limit);

// Trains the pair for at most `limit` epochs as xor_curve does, calling
// `keep_going` on the calling thread at least ten times a second; false
// stops the run.
Run run(double rate, double beta, std::int64_t limit, const std::function<bool()>& keep_going);

// The arithmetics this build trains with, as --arytmetyki has them: their
// routines and the short names of the CSV's columns.
std::vector<xor_net::Exp> lab_routines();
std::vector<std::string> lab_names();

// The cores this process may run on: the default number of threads.
unsigned default_threads();

}  // namespace xor_py
