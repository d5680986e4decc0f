// Two signals handled at the same instant by two threads (a window's process
// has driver threads that do not block them): one of them asks the run to
// end, the other ends the process at once. Neither may be lost by both
// handlers taking themselves for the first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/backend.h"

namespace {

// In a child process: two threads raise SIGTERM and SIGINT at once on
// themselves. The child ends by a signal when the second handler ended it,
// and exits with 0 when both took themselves for the first.
int signalled_twice_at_once() {
  pid_t pid = fork();
  if (pid == 0) {
    plat::detail::catch_signals();
    std::atomic<int> ready{0};
    auto fire = [&ready](int sig) {
      ready++;
      while (ready.load() < 2) {
      }
      raise(sig);
    };
    std::thread term(fire, SIGTERM), interrupt(fire, SIGINT);
    term.join();
    interrupt.join();
    _exit(plat::detail::stop_signal() != 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(SignalHandlers, TwoAtOnceOnTwoThreadsEndTheProcess) {
  // The handlers overlap in a few of every thousand tries: enough tries that
  // a check and a claim made apart would be caught.
  for (int i = 0; i < 2000; i++) {
    int status = signalled_twice_at_once();
    ASSERT_TRUE(WIFSIGNALED(status)) << "try " << i << ": exit status " << WEXITSTATUS(status);
    ASSERT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) << "try " << i;
  }
}

}  // namespace
