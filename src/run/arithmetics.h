// The arithmetics lab machines train with, for tools that train every cell
// under each of them. Only exp differs between them (see network/exp.h).
//
// Use: for each entry of lab_arithmetics(), train the cells with
// xor_run::train(rate, beta, limit, entry.exp) or a sweep with the batch
// trainer xor_grid::fastest(entry.exp) (vector lanes where that copy has a
// proven vector form here); name its columns by `column` and its words by
// `name`. Each entry's outcomes are those the trainer gives on a machine of
// that kind, whatever machine runs the tool. A copy that fails its start
// check is left out of lab_arithmetics(); lab_arithmetic_refusals() then
// says why, for standard error. platform_arithmetic() tells which of them
// this machine's own trainer has (for --version).
#pragma once

#include <optional>
#include <string>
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

// Lists the arithmetics this build can train with and found right at start, in
// a fixed order: glibc's FMA build, its SSE2 build, mingw-w64's (only where the
// build has an x87 unit to run its copy, so not on AArch64).
const std::vector<LabArithmetic>& lab_arithmetics();

// Gives one line for each copy this build has that failed its start check.
const std::vector<std::string>& lab_arithmetic_refusals();

// Gives one line for each of the three that lab_arithmetics() lacks, naming its
// column and why: the copy failed its start check, or this build has none.
const std::vector<std::string>& lab_arithmetics_missing();

// Tells whether the copy of `exp` passed its start check, made once a process
// on first use: its results on the first few thousand arguments of the
// fixed stream (network/exp_stream.h) are, bit for bit, the ones recorded
// from the real routine (libm with and without its FMA build, the Windows
// build under Wine). Exp::platform is always trusted.
bool trusted(xor_net::Exp exp);

// Finds the arithmetic whose copy gives, on the same arguments, exactly
// this machine's exp: the one its trainer has. Nothing when none does.
std::optional<LabArithmetic> platform_arithmetic();

}  // namespace xor_run
