// What went wrong, in plain words for a message, from what the system said.
#pragma once

#include <string>

namespace xor_os {

// Why a file cannot be written, in words, for an errno value; `device` when
// it was a device (or a FIFO) written through rather than a file.
std::string plain_reason(int error, bool device);

}  // namespace xor_os
