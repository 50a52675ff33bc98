// The ending signals: which thread takes them, what stopping in order
// leaves, and how the program ends otherwise.
#include "os/signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "os/process.h"
#include "os/thread.h"

namespace {

TEST(Signals, ThreadsStartedBlockThoseFromOutsideFromTheirFirstInstruction) {
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
  sigset_t seen;
  xor_os::Thread thread =
      xor_os::start_thread([&seen] { (void)pthread_sigmask(SIG_BLOCK, nullptr, &seen); });
  thread.join();
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
    EXPECT_EQ(sigismember(&seen, sig), 1) << sig;
  }
  // A fault, or a write to a closed pipe, is the thread's own.
  for (const int sig : {SIGSEGV, SIGFPE, SIGPIPE}) {
    EXPECT_EQ(sigismember(&seen, sig), 0) << sig;
  }
  sigset_t after;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
  EXPECT_EQ(sigismember(&after, SIGTERM), sigismember(&before, SIGTERM));
}

TEST(Signals, OneLandingInAThreadOfSomeoneElsesWaitsForTheMainThread) {
  xor_os::stop_in_order_on_signals();
  std::atomic<bool> go{false};
  int errno_after = 0;
  // As a thread the MPI library starts: no signal blocked.
  std::thread foreign([&] {
    while (!go.load()) {
      std::this_thread::yield();
    }
    errno = EDOM;
    (void)raise(SIGTERM);  // to this thread alone
    errno_after = errno;
  });
  int while_held = -1;
  {
    const xor_os::SignalsHeld held;
    go.store(true);
    foreign.join();
    while_held = xor_os::stop_signal();
  }
  EXPECT_EQ(while_held, 0);
  EXPECT_EQ(xor_os::stop_signal(), SIGTERM);
  EXPECT_EQ(errno_after, EDOM);
}

void say_cleaned() {
  constexpr char kText[] = "cleaned\n";
  const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)written;
}

TEST(SignalsDeathTest, OtherwiseEndTheProgramByThemselvesAfterTheActions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int sig : {SIGTERM, SIGUSR1, SIGPIPE}) {
    EXPECT_EXIT(
        {
          (void)xor_os::add_ending_action(say_cleaned);
          (void)raise(sig);
        },
        testing::KilledBySignal(sig), "cleaned");
  }
}

TEST(SignalsDeathTest, EndBySignalEndsAsTheShellExpects) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  xor_os::stop_in_order_on_signals();
  EXPECT_EXIT((void)xor_os::end_by_signal(SIGINT), testing::KilledBySignal(SIGINT), "");
}

// taskset -c 0, as a user or mpirun binds a process: one usable core.
TEST(Process, UsableCoresAreThoseTheProcessIsBoundTo) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned bound = xor_os::usable_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(bound, 1U);
  EXPECT_EQ(xor_os::usable_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
}

}  // namespace
