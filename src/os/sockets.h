// What the atlas's refusals ask of a connected, non-blocking socket: send
// what fits now, read what has come, say no more will be sent, and wait
// for any of several to have something to read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xor_os {

// Sends as much of `data` as fits at once, never waiting, and then says
// that nothing more will be sent (the client reads the end of the answer).
void send_and_end(int fd, const std::string& data);

enum class Read {
  got,       // bytes came (appended, or dropped when `into` is null)
  none_yet,  // nothing to read now
  ended,     // the client closed its side, or the connection is gone
};
// Reads what has come, never waiting.
Read read_now(int fd, std::string* into);

// Waits at most `ms` milliseconds for any of `fds` to have something to read.
void wait_readable(const std::vector<int>& fds, int ms);

void close_socket(int fd);

}  // namespace xor_os
