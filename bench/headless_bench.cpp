// The headless program's speed, whole runs from outside: a session of ten
// purchases and 20 virtual minutes of idle passes, with no files, with the
// trace, and with the trace and the sound capture, each as the wall time of
// one run and the passes it ran per wall second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

using steady = std::chrono::steady_clock;

// The program to run: $QUAFFOMAT_BIN, else the one built beside bench/.
std::string program() {
  if (const char *bin = std::getenv("QUAFFOMAT_BIN")) return bin;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "quaffomat")
      .string();
}

std::string scratch(const std::string &name) {
  return (std::filesystem::temp_directory_path() /
          ("quaffomat_bench_" + std::to_string(getpid()) + "_" + name))
      .string();
}

constexpr int purchases = 10;
constexpr long idle_passes = 300000;  // 120 virtual seconds after each purchase

// Ten white coffees with two sugars, each paid with 20p and 10p and followed
// by two virtual minutes of idling.
std::string session() {
  std::string s;
  for (int i = 0; i < purchases; i++)
    s += "type 206\npush 20p\npush 10p\npasses " + std::to_string(idle_passes) + "\n";
  return s;
}

// Runs the program once with args; false when it did not end with status 0.
bool run_once(const std::vector<std::string> &args) {
  std::vector<std::string> words = {program()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int failed = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One whole run; argument 0: no files, 1: the trace, 2: the trace and the
// sound capture.
void headless_session(benchmark::State &state) {
  std::string script = scratch("session.script");
  std::ofstream(script) << session();
  std::string trace = scratch("trace.txt"), wav = scratch("sound.wav");
  std::vector<std::string> args = {"--headless", "--clock", "09:05", "--script", script};
  if (state.range(0) >= 1) args.insert(args.end(), {"--trace", trace});
  if (state.range(0) >= 2) args.insert(args.end(), {"--wav", wav});
  double seconds = 0;
  for (auto _ : state) {
    steady::time_point t0 = steady::now();
    if (!run_once(args)) {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    double s = std::chrono::duration<double>(steady::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  if (state.iterations() > 0)
    state.counters["passes_per_second"] = static_cast<double>(purchases) * idle_passes *
                                          static_cast<double>(state.iterations()) / seconds;
  for (const std::string &p : {script, trace, wav}) std::remove(p.c_str());
}
BENCHMARK(headless_session)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
