// The signals that end a program (Ctrl-C, termination, hang-up, a closed
// terminal, and on POSIX every other one whose default is to end it), in one
// place. One handler serves them all. It runs in the thread that first
// asked for it (the main thread): other threads the programs start run with
// the signals from outside blocked, and one that lands elsewhere all the
// same is passed on there. The handler keeps errno as it found it.
//
// What an ending signal does: with stopping in order asked for, Ctrl-C,
// termination and hang-up only mark the program as asked to stop; any other
// ending signal first runs the actions added below, then ends the program
// as it would have. Signals the program was started with ignored, or given
// to a handler of someone else's (a sanitizer's), are left alone.
#pragma once

#include <atomic>

namespace xor_os {

// What an ending signal does before the program ends by it. It may do only
// what a signal handler may, and may run while the program does anything.
using SignalAction = void (*)();

// Adds (once) or takes away an action; the same few slots serve the whole
// program. False when every slot is taken.
bool add_ending_action(SignalAction action);
void remove_ending_action(SignalAction action);

// From now on Ctrl-C, termination and hang-up ask the program to stop: the
// work sees it in stop_signal() and stops in order.
void stop_in_order_on_signals();
// The signal that asked the program to stop, or 0.
int stop_signal();
// Whether a signal asked the program to stop, for work that waits on a flag.
const std::atomic<bool>& stop_asked();
// Ends the program by `sig` as that signal's default action would (its
// status 128 + sig, as the shell expects); returns that status only if the
// system did not end the program.
int end_by_signal(int sig);

// While one of these lives, the signals from outside wait in this thread,
// and, with every other thread of the programs blocking them, in the whole
// program: for a file that must be known to an ending action before a signal
// may see it, and around starting a thread.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  SignalsHeld(SignalsHeld&&) = delete;
  SignalsHeld& operator=(SignalsHeld&&) = delete;
};

// Blocks the signals from outside in the calling thread for good: called
// first in a thread that was not started by start_thread() (os/thread.h).
void block_signals_in_this_thread();

// While the terminal is given single keys: `before_stop` runs when a
// terminal stop (Ctrl-Z) is about to stop the program, `after_continue` when
// it goes on. Both may do only what a signal handler may; nullptr ends it.
void on_terminal_stop(SignalAction before_stop, SignalAction after_continue);

}  // namespace xor_os
