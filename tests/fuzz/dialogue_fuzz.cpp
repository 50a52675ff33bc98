// Any bytes at all as the user's input to the dialogue that reads the two
// parameters. It must end with two finite numbers or with the end of input,
// and say no more than a short message for each word it refuses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "console/input.h"
#include "console/output.h"

namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  static xor_console::Output out(sink);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream err;

  const std::optional<double> first = xor_console::ask_parameter(in, out, err, "A: ");
  const std::optional<double> second =
      first ? xor_console::ask_parameter(in, out, err, "B: ") : std::nullopt;

  // A refused word is shown without line breaks, so it cannot fake this line.
  const bool ended = count(err.str(), "\nBlad: dane wejsciowe skonczyly") == 1;
  // Each refused word's message names it in quotes; a word holds no space.
  const std::size_t refused = count(err.str(), "Blad: \"");
  if (first && !std::isfinite(*first)) {
    std::abort();
  }
  if (second && !std::isfinite(*second)) {
    std::abort();
  }
  if ((second.has_value()) == ended) {
    std::abort();  // exactly one of: both numbers read, or the end of input
  }
  if (err.str().size() > (refused + 1) * 200) {
    std::abort();  // messages must not grow with the input
  }
  return 0;
}
