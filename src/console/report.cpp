#include "console/report.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace xor_console {

namespace {

void outputs_line_by_line(Output& out, const xor_net::Network& n, int decimals) {
  constexpr std::array<std::string_view, xor_net::kPatterns> kLabels = {
      "Y0: ", "Y1: ", "Y2: ", "Y3: "};
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    out.text(kLabels[i]);
    out.fixed(n.Y[i], decimals);
    out.text("\n");
  }
}

template <std::size_t Size>
char* put(char* out, const char (&text)[Size]) {
  std::memcpy(out, text, Size - 1);
  return out + Size - 1;
}

}  // namespace

// Printed once per epoch, so written straight into the buffer.
void report_epoch(Output& out, const xor_net::Network& n) {
  constexpr std::size_t kRoom = 7 + 20 + 2 + xor_net::kPatterns * (4 + 400 + 1);
  char* p = out.room(kRoom);
  p = put(p, "epoka: ");
  p = std::to_chars(p, p + 20, n.epoka).ptr;
  p = put(p, " \n");
  constexpr std::array<char[5], xor_net::kPatterns> kLabels = {"Y0: ", "Y1: ", "Y2: ", "Y3: "};
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    p = put(p, kLabels[i]);
    p = format_fixed(p, n.Y[i], 6);
    *p++ = '\n';
  }
  out.commit(p);
}

void report_results(Output& out, const xor_net::Network& n) {
  out.text("\nSIEC NAUCZONA -> KONIEC!\n\n");
  out.text("Wyniki:\n");
  out.text("epoka: ");
  out.integer(n.epoka);
  out.text(" \n\n");
  outputs_line_by_line(out, n, 3);
  out.text("\n");
}

void report_breakdown(Output& out) {
  out.text("\nUCZENIE ZALAMALO SIE -> WYJSCIA SIECI NIE SA JUZ LICZBAMI!\n\n");
}

}  // namespace xor_console
