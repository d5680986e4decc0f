// SIGTERM, SIGINT and SIGHUP end the run the ordinary way: the handler only
// notes the signal and wakes whoever waits on the stop pipe; the loop, delay()
// and closed() see it and the program ends as after QUIT!!. A second signal
// while the run is ending ends the process at once, leaving no temporary
// file behind (a file being written whole is then lost). A signal may come
// to any thread that does not block it (a graphics driver's, a sound
// server's), so two may be handled at once on two cores: the first is
// claimed in one atomic step, and exactly one handler wins while every other
// ends the process.
// From the program's first step (prepare_process()) SIGPIPE is ignored: a
// write to a pipe nobody reads fails like any other.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

#include "platform/backend.h"
#include "platform/files.h"

namespace plat::detail {

namespace {

// Lock-free, so safe to use in a handler.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
int stop_pipe[2] = {-1, -1};

void on_signal(int sig) {
  int none = 0;
  if (!caught.compare_exchange_strong(none, sig)) {
    remove_temporary_files();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  if (stop_pipe[1] >= 0) {
    int saved = errno;
    char byte = 1;
    (void)!write(stop_pipe[1], &byte, 1);
    errno = saved;
  }
}

}  // namespace

void catch_signals() {
  caught.store(0);
  if (stop_pipe[0] < 0 && pipe(stop_pipe) == 0) {
    for (int fd : stop_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

int stop_signal() { return caught.load(); }

int stop_fd() { return stop_pipe[0]; }

}  // namespace plat::detail

namespace plat {

bool prepare_process() {
  // A pipe whose reader has gone is a write that fails, said as for any file
  // of the run, not an end without a word.
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  bool output_open = true;
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) output_open = false;
    // open() takes the lowest free descriptor: this one.
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null != fd && null >= 0) close(null);
  }
  return output_open;
}

}  // namespace plat
