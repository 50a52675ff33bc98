#include "console/output.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace xor_console {

void Output::make_room(std::size_t size) {
  if (kCapacity - used_ < size) {
    flush();
  }
}

void Output::text(std::string_view s) {
  while (!s.empty()) {
    make_room(1);
    const std::size_t part = std::min(s.size(), kCapacity - used_);
    std::memcpy(buffer_.data() + used_, s.data(), part);
    used_ += part;
    s.remove_prefix(part);
  }
}

void Output::integer(std::int64_t value) {
  make_room(kNumberRoom);
  char* const begin = buffer_.data() + used_;
  used_ += static_cast<std::size_t>(std::to_chars(begin, begin + kNumberRoom, value).ptr - begin);
}

void Output::fixed(double value, int decimals) {
  make_room(kNumberRoom);
  char* const begin = buffer_.data() + used_;
  const auto result =
      std::to_chars(begin, begin + kNumberRoom, value, std::chars_format::fixed, decimals);
  used_ += static_cast<std::size_t>(result.ptr - begin);
}

bool Output::flush() {
  if (!failed_ && used_ > 0) {
    failed_ = std::fwrite(buffer_.data(), 1, used_, stream_) != used_;
  }
  used_ = 0;
  if (!failed_ && std::fflush(stream_) != 0) {
    failed_ = true;
  }
  return !failed_;
}

}  // namespace xor_console
