// Many runs at once: the sweep's cells four at a time in the lanes of the
// vector epoch, where this machine has been found to give the very digits of
// the scalar steps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "run/run.h"

namespace xor_run {

// Which way the cells are trained here, and why: a line for --version.
struct Path {
  bool vector;
  std::string why;
};

// The environment variable that, set to anything but "0", forces the scalar
// path (to compare the two).
constexpr const char* kScalarVariable = "XOR_SKALARNIE";

// Decided on the first call, once for the whole process: the vector path
// when the build has it, the processor runs it, the variable does not forbid
// it and its exp agrees bit for bit with the C library's on every check
// argument.
const Path& path();

// The same for cells trained under `exp` (see run.h): the vector path where
// the build has that routine's vector form, the processor runs it and it
// agrees with the routine's scalar copy at start. path(Exp::platform) is
// path().
const Path& path(xor_net::Exp exp);

struct Pair {
  double wsp_ucz;
  double beta;
};

// On the vector path (only where path().vector holds): trains every cell
// `next` hands out (false when it has no more) for at most `limit` epochs
// and gives each outcome to `done` with the cell's id as it ends, each
// exactly train()'s for the pair; a lane whose cell has ended takes the next
// cell at once. `stop`, when given, is asked at least every
// kEpochsBetweenStops epochs: true drops the cells being trained and ends
// the call, which then returns false.
using NextCell = std::function<bool(std::uint64_t& id, Pair& pair)>;
using CellDone = std::function<void(std::uint64_t id, const Outcome& outcome)>;
using Stop = std::function<bool()>;
constexpr std::int64_t kEpochsBetweenStops = 8192;
bool train_cells_in_lanes(std::int64_t limit, const NextCell& next, const CellDone& done,
                          const Stop& stop = {});
// The same under `exp`, each outcome train(..., exp)'s; only where
// path(exp).vector holds.
bool train_cells_in_lanes(xor_net::Exp exp, std::int64_t limit, const NextCell& next,
                          const CellDone& done, const Stop& stop = {});

}  // namespace xor_run
