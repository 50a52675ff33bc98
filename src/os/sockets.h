// The atlas's sockets: a listening one on a numeric address, and connected
// ones that never block, read and written a chunk at a time, watched for
// their client going.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xor_os {

// What a numeric address is; names are never looked up.
enum class AddressKind {
  not_numeric,  // neither IPv4 nor IPv6 written in numbers
  any,          // every interface: 0.0.0.0, ::
  loopback,     // 127.0.0.0/8, ::1, or 127.x.y.z written as IPv6 (::ffff:127.0.0.1)
  other,
};
AddressKind address_kind(const std::string& address);

// A socket listening on a numeric address and port (0: any free one), or
// the errno value that kept it from listening.
struct Listening {
  int fd = -1;
  int port = 0;   // the port it listens on
  int error = 0;  // when fd < 0
};
Listening listen_on(const std::string& address, int port, int backlog);

// A connection taken from a listening socket, non-blocking, its small
// writes sent at once (no Nagle delay).
struct Accepted {
  int fd = -1;               // -1 when none came
  bool no_more_fds = false;  // the process or the system has no descriptor left
};
// Waits at most `ms` milliseconds for a connection and takes it.
Accepted accept_connection(int listener, int ms);

// Waits at most `ms` milliseconds for `fd` to take bytes, or to have some.
bool wait_writable(int fd, int ms);
bool wait_readable(int fd, int ms);
// Waits at most `ms` milliseconds for any of `fds` to have something to read.
void wait_readable(const std::vector<int>& fds, int ms);

// Sends what fits of `data` now; `more` says the rest of the answer follows
// at once. The bytes sent (0 when none fit now), or -1 when the connection
// is gone.
long send_some(int fd, const char* data, std::size_t size, bool more);
// Reads what has come into `into`: the bytes read (0 when none came yet),
// or -1 when the client closed its side or the connection is gone.
long receive_some(int fd, char* into, std::size_t size);

// Sends as much of `data` as fits at once, never waiting, and then says
// that nothing more will be sent (the client reads the end of the answer).
void send_and_end(int fd, const std::string& data);

enum class Read {
  got,       // bytes came (appended, or dropped when `into` is null)
  none_yet,  // nothing to read now
  ended,     // the client closed its side, or the connection is gone
};
// Reads all that has come, never waiting.
Read read_now(int fd, std::string* into);

// Whether the client closed its side or the connection is gone, without
// taking any of what it sent.
bool peer_gone(int fd);

void close_socket(int fd);

}  // namespace xor_os
