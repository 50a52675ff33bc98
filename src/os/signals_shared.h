// What the ending signals' handler of each system shares: the actions, the
// stop asked for. For the os layer's own files only.
#pragma once

#include "os/signals.h"

namespace xor_os::signal_handling {

// Installs the handler of each system, once; called from the main thread.
void install_once();
// Runs every action added; in the handler only.
void run_ending_actions();
// In the handler: true, with the stop noted, when `sig` asks to stop in order.
bool stops_in_order(int sig);

}  // namespace xor_os::signal_handling
