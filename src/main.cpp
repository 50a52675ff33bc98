// Teaches a network of three sigmoid neurons the XOR function by batch
// back-propagation, reporting every epoch until each squared error is at
// most 0.0001, or until training breaks down or stalls and so never can.
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>

#include "console/arguments.h"
#include "console/input.h"
#include "console/output.h"
#include "console/reasons.h"
#include "console/report.h"
#include "console/terminal.h"
#include "network/network.h"
#include "os/process.h"
#include "os/terminal.h"
#include "run/run.h"

namespace {

// Lives for the whole run and starts at zero, like the network it holds.
xor_net::Network siec;
xor_console::Output out(stdout);

// Ends a run whose output could not be written, saying so where it can
// still be seen.
int output_failed() {
  std::cerr << "Blad: " << xor_console::with_why("nie mozna zapisac wyjscia programu", out)
            << ".\n";
  std::cerr.flush();
  return 1;
}

// Whether the answers are typed at a terminal while the output goes to a
// file or a pipe: the person typing then sees the questions and the end on
// standard error, the terminal, while the output stays the transcript.
bool typed_blind() {
  return xor_os::is_terminal(stdin) && !xor_os::is_terminal(stdout) && xor_os::is_terminal(stderr);
}

// The end of the run as `end` says it, the closing pause, and the status:
// 0 only when the network has learnt.
int finish(xor_run::State end, bool blind) {
  const char* message = xor_console::kStalled;
  if (end == xor_run::State::trained) {
    xor_console::report_results(out, siec);
    message = xor_console::kTrained;
  } else if (end == xor_run::State::nan) {
    xor_console::report_breakdown(out);
    message = xor_console::kBrokenDown;
  } else {
    xor_console::report_stall(out);
  }
  if (blind) {
    std::cerr << "\n" << message << "\n";
    std::cerr.flush();
  }
  xor_console::closing_pause(out, std::cin, blind);
  if (out.failed()) {
    return output_failed();
  }
  return end == xor_run::State::trained ? 0 : 1;
}

// The dialogue, the epochs and the end of the run.
int run() {
  if (!xor_os::start_program()) {
    std::cerr << "Blad: " << xor_console::kNoNullDevice << ".\n";
    return 1;
  }
  const bool blind = typed_blind();
  out.text(xor_console::kBanner);
  const std::optional<double> wsp_ucz = xor_console::ask_parameter(
      std::cin, out, std::cerr, xor_console::kLearningRatePrompt, blind, stdin);
  if (!wsp_ucz) {
    return 1;
  }
  siec.wsp_ucz = *wsp_ucz;
  const std::optional<double> beta =
      xor_console::ask_parameter(std::cin, out, std::cerr, xor_console::kBetaPrompt, blind, stdin);
  if (!beta) {
    return 1;
  }
  siec.beta = *beta;

  xor_net::load(siec);
  out.text("\n");

  std::optional<xor_run::State> end;
  do {
    const xor_run::Weights before = siec.W;
    xor_net::begin_epoch(siec);
    out.text("\n");
    const bool trained = xor_net::end_epoch(siec);
    xor_console::report_epoch(out, siec);
    if (out.failed()) {
      return output_failed();  // nobody can see the training any more
    }
    end = xor_run::ending(siec, trained, before);
  } while (!end);

  return finish(*end, blind);
}

}  // namespace

int main(int argc, char** argv) {
  // Only what was asked for, before anything else is printed: without
  // arguments the run is what it always was.
  if (const std::optional<int> answered =
          xor_console::answer_arguments(argc, argv, XOR_VERSION, stdout, stderr)) {
    return *answered;
  }
  try {
    return run();
  } catch (const std::bad_alloc&) {
    std::cerr << "\nBlad: " << xor_console::kOutOfMemory << ".\n";
    return 1;
  }
}
