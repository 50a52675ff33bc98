// What went wrong, in plain words for a message, from what the system said.
#pragma once

#include <string>

namespace xor_os {

// What a program says when the system gives it no more memory.
inline constexpr const char* kOutOfMemory =
    "za malo pamieci: system odmowil jej przydzialu (zamknij inne programy, sprawdz limit "
    "pamieci procesu albo zmniejsz zadanie)";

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

}  // namespace xor_os
