// Many runs at once: the sweep's cells in the lanes of the vector epoch,
// 32 at a time with AVX-512 or four with AVX2, where this machine has
// been found to give the very digits of the scalar steps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "network/vector.h"
#include "run/run.h"

namespace xor_run {

// Which way the cells are trained here, and why: a line for --version.
struct Path {
  bool vector;
  std::string why;
  xor_net::Form form = xor_net::Form::avx2;  // where `vector` holds
};

// The environment variable that, set to anything but "0", forces the scalar
// path (to compare the paths).
constexpr const char* kScalarVariable = "XOR_SKALARNIE";
// The one that forces one path alone, for tests and benchmarks: "avx512",
// "avx2" or "skalarna". A vector form this machine cannot run, or whose
// check fails, leaves the scalar path, and --version says why.
constexpr const char* kPathVariable = "XOR_SCIEZKA";

// Decided on the first call, once for the whole process, for the cells
// trained under `exp` (see run.h): the fastest vector form (see
// xor_net::kForms) that the build has for that routine, the processor runs,
// the variables do not forbid and whose exp agrees bit for bit, on every
// check argument, with the C library's (with the routine's scalar copy for a
// copy); `why` also says why each faster form was not taken.
const Path& path(xor_net::Exp exp = xor_net::Exp::platform);

// The vector form `form` alone under `exp`, checked as above whatever the
// variables ask: for tests and benchmarks that set the paths side by side.
const Path& form_path(xor_net::Form form, xor_net::Exp exp = xor_net::Exp::platform);

struct Pair {
  double wsp_ucz;
  double beta;
};

// On the vector form `form` under `exp` (only where form_path(form,
// exp).vector holds; path(exp).form is the fastest): trains every cell
// `next` hands out (false when it has no more) for at most `limit` epochs
// and gives each outcome to `done` with the cell's id as it ends, each
// exactly train(..., exp)'s for the pair; a lane whose cell has ended takes
// the next cell at once. `stop`, when given, is asked at least every
// kEpochsBetweenStops epochs: true drops the cells being trained and ends
// the call, which then returns false.
using NextCell = std::function<bool(std::uint64_t& id, Pair& pair)>;
using CellDone = std::function<void(std::uint64_t id, const Outcome& outcome)>;
using Stop = std::function<bool()>;
constexpr std::int64_t kEpochsBetweenStops = 8192;
bool train_cells_in_lanes(xor_net::Form form, xor_net::Exp exp, std::int64_t limit,
                          const NextCell& next, const CellDone& done, const Stop& stop = {});

}  // namespace xor_run
