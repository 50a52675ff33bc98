#include "console/report.h"

#include <array>
#include <charconv>
#include <cstring>

namespace xor_console {

namespace {

template <std::size_t Size>
char* put(char* out, const char (&text)[Size]) {
  std::memcpy(out, text, Size - 1);
  return out + Size - 1;
}

// "epoka: N" with `after` behind it, then the four outputs to `decimals`
// places. Printed once per epoch, so written straight into the buffer.
template <std::size_t Size>
void epoch_and_outputs(Output& out, const xor_net::Network& n, const char (&after)[Size],
                       int decimals) {
  constexpr std::size_t kRoom = 7 + 20 + Size + std::size_t{xor_net::kPatterns} * (4 + 400 + 1);
  constexpr std::array<char[5], xor_net::kPatterns> kLabels = {"Y0: ", "Y1: ", "Y2: ", "Y3: "};
  char* p = out.room(kRoom);
  p = put(p, "epoka: ");
  p = std::to_chars(p, p + 20, n.epoka).ptr;
  p = put(p, after);
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    p = put(p, kLabels[i]);
    p = format_fixed(p, n.Y[i], decimals);
    *p++ = '\n';
  }
  out.commit(p);
}

// The message that ends a run, an empty line before and after it.
void end_message(Output& out, const char* message) {
  out.text("\n");
  out.text(message);
  out.text("\n\n");
}

}  // namespace

void report_epoch(Output& out, const xor_net::Network& n) { epoch_and_outputs(out, n, " \n", 6); }

void report_results(Output& out, const xor_net::Network& n) {
  end_message(out, kTrained);
  out.text("Wyniki:\n");
  epoch_and_outputs(out, n, " \n\n", 3);
  out.text("\n");
}

void report_breakdown(Output& out) { end_message(out, kBrokenDown); }

void report_stall(Output& out) { end_message(out, kStalled); }

}  // namespace xor_console
