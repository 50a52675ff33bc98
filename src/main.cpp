// Teaches a network of three sigmoid neurons the XOR function by batch
// back-propagation, reporting every epoch until each squared error is at
// most 0.0001.
#include <cstdio>
#include <iostream>
#include <optional>

#include "console/input.h"
#include "console/output.h"
#include "console/platform.h"
#include "console/report.h"
#include "network/network.h"

namespace {

// Lives for the whole run and starts at zero, like the network it holds.
xor_net::Network siec;
xor_console::Output out(stdout);

// Ends a run whose output could not be written, saying so where it can
// still be seen.
int output_failed() {
  std::cerr << "Blad: nie mozna zapisac wyjscia programu.\n";
  std::cerr.flush();
  return 1;
}

}  // namespace

int main() {
  out.text(xor_console::kBanner);
  const std::optional<double> wsp_ucz =
      xor_console::ask_parameter(std::cin, out, std::cerr, xor_console::kLearningRatePrompt);
  if (!wsp_ucz) {
    return 1;
  }
  siec.wsp_ucz = *wsp_ucz;
  const std::optional<double> beta =
      xor_console::ask_parameter(std::cin, out, std::cerr, xor_console::kBetaPrompt);
  if (!beta) {
    return 1;
  }
  siec.beta = *beta;

  xor_net::load(siec);
  out.text("\n");

  bool trained = false;
  do {
    ++siec.epoka;
    xor_net::net_inputs(siec);
    out.text("\n");
    xor_net::outputs(siec);
    xor_net::corrections(siec);
    trained = xor_net::trained(siec);
    xor_console::report_epoch(out, siec);
    if (out.failed()) {
      return output_failed();  // nobody can see the training any more
    }
    if (xor_net::broken_down(siec)) {
      xor_console::report_breakdown(out);
      xor_console::closing_pause(out, std::cin);
      return out.failed() ? output_failed() : 1;
    }
  } while (!trained);

  xor_console::report_results(out, siec);
  xor_console::closing_pause(out, std::cin);
  return out.failed() ? output_failed() : 0;
}
