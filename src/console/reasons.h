// What went wrong, in the programs' words, from what the system said: every
// message about a file, the memory or the null device is made here.
#pragma once

#include <string>

#include "os/failure.h"
#include "os/output_file.h"

namespace xor_console {

// What a program says when the system gives it no more memory.
inline constexpr const char* kOutOfMemory =
    "za malo pamieci: system odmowil jej przydzialu (zamknij inne programy, sprawdz limit "
    "pamieci procesu albo zmniejsz zadanie)";

// What a program says when it cannot start (xor_os::start_program()).
inline constexpr const char* kNoNullDevice =
    "nie mozna otworzyc urzadzenia pustego w miejsce zamknietego wejscia lub wyjscia";

// Why a file cannot be written, in words, for an errno value; `device` when
// it was a device (or a FIFO) written through rather than a file.
std::string plain_reason(int error, bool device);

// Why a new file cannot be made in `folder`, for the errno value its
// creation gave: the folder's own fault is named as such.
std::string creation_reason(int error, const std::string& folder);

// Why a file in `folder` cannot be replaced by another, for the errno value
// the renaming gave.
std::string replacing_reason(int error, const std::string& folder);

// Why something cannot be read, for the errno value the reading gave.
std::string read_reason(int error);

// Why a state file cannot be used, in words, for an errno value.
std::string state_reason(int error);

// Why the lock `lock` beside a state file cannot be taken, in words, for the
// errno value taking it gave.
std::string state_lock_reason(int error, const std::string& lock);

// Why a file named to be read (a file of pairs) cannot be opened or read,
// for the errno value the opening or reading gave.
std::string file_read_reason(int error);

// Why the file `path` cannot be written, as a whole message; empty when
// `failure` names nothing.
std::string write_error(const std::string& path, const xor_os::Failure& failure);
// The same for the file `file` writes.
inline std::string write_error(const xor_os::OutputFile& file) {
  return write_error(file.path(), file.failure());
}

}  // namespace xor_console
