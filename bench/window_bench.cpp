// The window backend's costs on a real display (run_window_bench.sh gives it
// one under Xvfb): the CPU the idle machine takes per wall second, the pace of
// the main loop's passes, and how long 131 delays of 10 ms take against
// their 1,310 ms, with and without a picture to show at each.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

using steady = std::chrono::steady_clock;

// The program to idle: $QUAFFOMAT_BIN, else the one built beside bench/.
std::string program() {
  if (const char *bin = std::getenv("QUAFFOMAT_BIN")) return bin;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "quaffomat")
      .string();
}

// CPU time of every thread of process pid so far, in nanoseconds.
double cpu_ns(pid_t pid) {
  double total = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
    FILE *f = std::fopen((task.path() / "schedstat").c_str(), "r");
    if (f == nullptr) continue;
    unsigned long long on_cpu = 0;
    if (std::fscanf(f, "%llu", &on_cpu) == 1) total += static_cast<double>(on_cpu);
    std::fclose(f);
  }
  return total;
}

// The real program idling in its window: started, left 4 s to finish its
// power-on scroll, then watched for 10 s of wall time.
void idle_cpu(benchmark::State &state) {
  std::string bin = program();
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      execl(bin.c_str(), bin.c_str(), "--scale", "1", static_cast<char *>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));
    double cpu0 = cpu_ns(pid);
    steady::time_point t0 = steady::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu1 = cpu_ns(pid);
    double wall = std::chrono::duration<double, std::nano>(steady::now() - t0).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (cpu1 == 0) {
      state.SkipWithError("the program did not run (is there a display?)");
      break;
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * (cpu1 - cpu0) / wall;
  }
}
BENCHMARK(idle_cpu)->Iterations(1)->Unit(benchmark::kSecond);

bool started = false;

bool ensure_window(benchmark::State &state) {
  if (!started) {
    plat::config cfg;
    cfg.scale = 1;
    if (plat::start(cfg) != 0) {
      state.SkipWithError("no window");
      return false;
    }
    int driver = 9, mode = 2;
    plat::initgraph(&driver, &mode, "");
    started = true;
  }
  return true;
}

// The loop's pacing alone: 12,500 passes should take 5 s.
void passes(benchmark::State &state) {
  if (!ensure_window(state)) return;
  constexpr int count = 12500;
  for (auto _ : state) {
    steady::time_point t0 = steady::now();
    for (int i = 0; i < count; i++) plat::pace();
    double s = std::chrono::duration<double>(steady::now() - t0).count();
    state.counters["passes_per_second"] = count / s;
  }
}
BENCHMARK(passes)->Iterations(1)->Unit(benchmark::kSecond);

// 131 x delay(10), as an animation takes them; with argument 1 the picture
// changes before each delay, so each one also shows a new frame.
void delays(benchmark::State &state) {
  if (!ensure_window(state)) return;
  bool draw = state.range(0) != 0;
  double worst = 0, total = 0;
  int colour = 0;
  for (auto _ : state) {
    steady::time_point t0 = steady::now();
    for (int i = 0; i < 131; i++) {
      if (draw) {
        plat::setfillstyle(1, colour = (colour + 1) % 16);
        plat::bar(100, 100, 300, 200);
      }
      plat::delay(10);
    }
    double ms = std::chrono::duration<double, std::milli>(steady::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    total += ms;
    if (ms > worst) worst = ms;
  }
  state.counters["wall_ms"] = total / static_cast<double>(state.iterations());
  state.counters["over_1310_ms"] = total / static_cast<double>(state.iterations()) - 1310;
  state.counters["worst_ms"] = worst;
}
BENCHMARK(delays)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (started) {
    plat::closegraph();
    plat::finish();
  }
  benchmark::Shutdown();
  return 0;
}
