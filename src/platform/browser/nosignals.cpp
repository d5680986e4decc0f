// A page has no signals: nothing but QUIT!! ends the run, and no wait ever
// needs waking, so the stop signal stays 0 and there is no stop pipe.
#include "platform/backend.h"

namespace plat::detail {

void catch_signals() {}

int stop_signal() { return 0; }

int stop_fd() { return -1; }

}  // namespace plat::detail

namespace plat {

// A page's output goes to its console, which is always there.
bool prepare_process() { return true; }

}  // namespace plat
