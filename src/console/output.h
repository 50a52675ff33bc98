// Buffered console output. A run prints one report per epoch, thousands of
// them, so the text is gathered in one large buffer and handed to the stream
// in big blocks instead of one write per line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace xor_console {

class Output {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  explicit Output(std::FILE* stream) : stream_(stream) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { flush(); }

  void text(std::string_view s);
  void integer(std::int64_t value);
  // Exactly the characters that printf's "%.<decimals>f" gives.
  void fixed(double value, int decimals);

  // Hands everything buffered to the stream and flushes it. False once any
  // write has failed; later output is then dropped.
  bool flush();
  bool failed() const { return failed_; }

 private:
  // Room for the longest number fixed() or integer() can write.
  static constexpr std::size_t kNumberRoom = 400;

  void make_room(std::size_t size);

  std::FILE* stream_;
  std::array<char, kCapacity> buffer_{};
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace xor_console
