// The arithmetics lab machines train with, for tools that train every cell
// under each of them. Only exp differs between them (see network/exp.h).
//
// Use: for each entry of lab_arithmetics(), train the cells with
// xor_run::train(rate, beta, limit, entry.exp) or a sweep with the batch
// trainer xor_grid::fastest(entry.exp); name its columns by `column` and its
// words by `name`. Each entry's outcomes are those the trainer gives on a
// machine of that kind, whatever machine runs the tool.
#pragma once

#include <vector>

#include "network/exp.h"

namespace xor_run {

struct LabArithmetic {
  xor_net::Exp exp;
  // Short ASCII for the heads of CSV columns: "fma", "sse2", "windows".
  const char* column;
  // In Polish without diacritics, for messages and tables, e.g.
  // "Linux, exp glibc z FMA".
  const char* name;
};

// The arithmetics this build can train with, in a fixed order: glibc's FMA
// build, its SSE2 build, mingw-w64's (only where the build has an x87 unit
// to run its copy, so not on AArch64).
const std::vector<LabArithmetic>& lab_arithmetics();

}  // namespace xor_run
