// What the script language's reader (the headless run) and its writer (the
// recorder) share: the largest count a command may give, the names of the
// signals a script sends, and the mark of a recording's last line.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string_view>

namespace plat::script {

// The largest count a command may give: passes N, wait MS and signal MS.
constexpr int64_t max_count = 1000000000;

// The signals a script can send, by the names it gives them.
struct signal_named {
  const char *name;
  int sig;
};
inline constexpr signal_named signal_names[] = {
    {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
// The name of sig, one of those.
inline const char *signal_name(int sig) {
  for (const signal_named &n : signal_names)
    if (n.sig == sig) return n.name;
  return "TERM";
}

// The recording's last line begins with this.
constexpr std::string_view end_mark = "# end:";

}  // namespace plat::script
