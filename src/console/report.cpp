#include "console/report.h"

namespace xor_console {

namespace {

void outputs_line_by_line(Output& out, const xor_net::Network& n, int decimals) {
  for (int i = 0; i < xor_net::kPatterns; ++i) {
    out.text("Y");
    out.integer(i);
    out.text(": ");
    out.fixed(n.Y[i], decimals);
    out.text("\n");
  }
}

}  // namespace

void report_epoch(Output& out, const xor_net::Network& n) {
  out.text("epoka: ");
  out.integer(n.epoka);
  out.text(" \n");
  outputs_line_by_line(out, n, 6);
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
