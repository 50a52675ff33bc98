// Buffered console output. A run prints one report per epoch, thousands of
// them, so the text is gathered in one large buffer and handed to the stream
// in big blocks instead of one write per line. The common paths are inline:
// formatting must cost no more than the arithmetic it reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace xor_console {

class Output;

// `message`, and after a colon why `out` failed, where that is known.
std::string with_why(const std::string& message, const Output& out);

// Writes printf's "%.<decimals>f" of `value` at `out` and returns the end.
// Needs room for 400 characters.
char* format_fixed(char* out, double value, int decimals);

class Output {
 public:
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  // Takes the stream over: its own buffering is turned off, so that each
  // flush is handed on in one piece rather than cut into lines.
  explicit Output(std::FILE* stream) : stream_(stream) {
    (void)std::setvbuf(stream_, nullptr, _IONBF, 0);  // cannot fail before any I/O
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  Output(Output&&) = delete;
  Output& operator=(Output&&) = delete;
  ~Output() { flush(); }

  void text(std::string_view s) {
    if (s.size() <= kCapacity - used_) {
      std::memcpy(buffer_.data() + used_, s.data(), s.size());
      used_ += s.size();
    } else {
      long_text(s);
    }
  }
  void integer(std::int64_t value);
  // Exactly the characters that printf's "%.<decimals>f" gives.
  void fixed(double value, int decimals) {
    make_room(kNumberRoom);
    char* const begin = buffer_.data() + used_;
    used_ += static_cast<std::size_t>(format_fixed(begin, value, decimals) - begin);
  }

  // Direct writing for the hot report: room() gives space for `size`
  // characters, commit() takes what was written up to `end`.
  char* room(std::size_t size) {
    make_room(size);
    return buffer_.data() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  // Hands everything buffered to the stream and flushes it. False once any
  // write has failed; later output is then dropped.
  bool flush();
  bool failed() const { return failed_; }
  // Why the first failed write failed, in words; empty when none did or
  // the system did not say.
  std::string why() const;

 private:
  // Room for the longest number fixed() or integer() can write.
  static constexpr std::size_t kNumberRoom = 400;

  void make_room(std::size_t size) {
    if (kCapacity - used_ < size) {
      flush();
    }
  }
  void long_text(std::string_view s);

  std::FILE* stream_;
  std::array<char, kCapacity> buffer_{};
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;  // errno of the failed write
};

}  // namespace xor_console
