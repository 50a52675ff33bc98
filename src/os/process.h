// The running process as the system sees it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace xor_os {

// Called first in every program's main. Standard input, output and error
// the program was started without (`>&-`) are opened on the null device the
// wrong way round: the next file the program opens cannot take their
// number, so no picture gets the table or a message, and reading or
// writing them fails as it would on a closed one. A file grown past the
// size the system allows it (`ulimit -f`) is a failed write to report, not
// a signal that ends the program unseen. False, with nothing done, when the
// null device cannot be opened.
bool start_program();
// Whether `file`, opened by the name `path` (/dev/stdin), is the standard
// input the program was started without: the null device put in its place
// reads as an empty file, so the name must tell.
bool is_closed_standard_input(const std::string& path, std::FILE* file);

// This process's number, as the system shows it to other programs.
std::uint64_t this_process();

// The process that started this one; another number once that has ended
// (a process left behind is taken over by another).
std::uint64_t parent_process();

// The cores this process may run on: fewer than the machine's when it was
// bound to some (by taskset, or as mpirun binds its ranks). At least 1.
unsigned usable_cores();
// The machine's cores, bound to or not. At least 1.
unsigned machine_cores();

}  // namespace xor_os
