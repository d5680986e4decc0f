// The window's costs and timings on a real display (run_window_bench.sh gives
// it one under Xvfb), at scales 1 and 2, each printed against its goal:
//
// - of the real program, clicked with XTest and watched through the X
//   server's damage reports: the CPU it takes at rest at "Ready" (all its
//   threads) and its wake-ups, the time from a mouse release to the new
//   picture on the screen, the idle time-out's 100,000 passes against their
//   40 s, and the time from SIGTERM, SIGINT or SIGHUP to its end (at rest,
//   during the power-on scroll, during serving);
// - of the machine's own animations run in this process on the window: the
//   power-on scroll, the sugar drop and a whole serving, wall time against the
//   sum of their pauses and the CPU they take; how long a present takes (from
//   the first touch of the window's pixels to the return of the call that
//   sends them, stamped around SDL's calls); and how soon a tone sounds after
//   the machine asks for it, after a long silence.
//
// Each figure is taken in several rounds; the table gives min, median and
// max over the rounds.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/machine.h"
#include "app/options.h"
#include "app/startup.h"
#include "cup/serve.h"
#include "display/effects.h"
#include "platform/platform.h"
#include "platform/synth.h"

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void sleep_ms(double ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
  while (nanosleep(&t, &t) != 0) {
  }
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// CPU time of every thread of process pid so far, and the times its threads
// were put on a processor, from /proc.
struct cpu_reading {
  double ms = 0;
  double wakeups = 0;
};

cpu_reading cpu_of(pid_t pid) {
  cpu_reading r;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
    FILE *f = std::fopen((task.path() / "schedstat").c_str(), "r");
    if (f == nullptr) continue;
    unsigned long long on_cpu = 0, waiting = 0, slices = 0;
    if (std::fscanf(f, "%llu %llu %llu", &on_cpu, &waiting, &slices) == 3) {
      r.ms += static_cast<double>(on_cpu) / 1e6;
      r.wakeups += static_cast<double>(slices);
    }
    std::fclose(f);
  }
  return r;
}

// ---------------------------------------------------------------------------
// The figures, by name and scale, as the rounds give them.

std::map<std::string, std::vector<double>> figures;

void note(const std::string &name, int scale, double value) {
  if (!std::isnan(value)) figures[name + "@" + std::to_string(scale)].push_back(value);
}

// ---------------------------------------------------------------------------
// Stamps around SDL's calls, for the presents of this process (the bench is
// linked with --wrap for these): a present runs from the first touch of the
// texture or the window's pixels to the return of the call that shows them.

std::vector<double> present_ms;
double present_began = -1;

void present_begins() {
  if (present_began < 0) present_began = now_ms();
}

void present_ends() {
  if (present_began >= 0) present_ms.push_back(now_ms() - present_began);
  present_began = -1;
}

// How soon a tone sounds: the audio callback is wrapped, and the first
// sounding sample it hands over after `asked` is the onset.
using audio_callback = void (*)(void *, uint8_t *, int);
audio_callback real_callback = nullptr;
std::atomic<double> asked{-1}, sounded{-1};

void stamped_callback(void *user, uint8_t *bytes, int len) {
  real_callback(user, bytes, len);
  double at = now_ms();
  if (asked.load() < 0 || sounded.load() >= 0) return;
  const int16_t *s = reinterpret_cast<const int16_t *>(bytes);
  for (int i = 0; i < len / 2; i++) {
    if (s[i] != 0) {
      sounded = at + i * 1000.0 / plat::detail::audio_rate;
      return;
    }
  }
}

}  // namespace

extern "C" {
void *__real_SDL_GetWindowSurface(void *window);
int __real_SDL_UpdateWindowSurface(void *window);
int __real_SDL_UpdateWindowSurfaceRects(void *window, const void *rects, int n);
int __real_SDL_LockTexture(void *texture, const void *rect, void **pixels, int *pitch);
int __real_SDL_RenderClear(void *renderer);
void __real_SDL_RenderPresent(void *renderer);

// SDL_AudioSpec as SDL2 lays it out.
struct audio_spec {
  int freq;
  uint16_t format;
  uint8_t channels, silence;
  uint16_t samples, padding;
  uint32_t size;
  audio_callback callback;
  void *userdata;
};
uint32_t __real_SDL_OpenAudioDevice(const char *device, int capture, const audio_spec *want,
                                    audio_spec *have, int changes);

void *__wrap_SDL_GetWindowSurface(void *window) {
  present_begins();
  return __real_SDL_GetWindowSurface(window);
}
int __wrap_SDL_UpdateWindowSurface(void *window) {
  int r = __real_SDL_UpdateWindowSurface(window);
  present_ends();
  return r;
}
int __wrap_SDL_UpdateWindowSurfaceRects(void *window, const void *rects, int n) {
  int r = __real_SDL_UpdateWindowSurfaceRects(window, rects, n);
  present_ends();
  return r;
}
int __wrap_SDL_LockTexture(void *texture, const void *rect, void **pixels, int *pitch) {
  present_begins();
  return __real_SDL_LockTexture(texture, rect, pixels, pitch);
}
int __wrap_SDL_RenderClear(void *renderer) {
  present_begins();
  return __real_SDL_RenderClear(renderer);
}
void __wrap_SDL_RenderPresent(void *renderer) {
  __real_SDL_RenderPresent(renderer);
  present_ends();
}
uint32_t __wrap_SDL_OpenAudioDevice(const char *device, int capture, const audio_spec *want,
                                    audio_spec *have, int changes) {
  audio_spec stamped = *want;
  real_callback = want->callback;
  stamped.callback = stamped_callback;
  return __real_SDL_OpenAudioDevice(device, capture, &stamped, have, changes);
}
}

namespace {

// ---------------------------------------------------------------------------
// In this process: the machine's animations on the window at one scale. The
// results go to stdout as "name value" lines for the parent.

void say(const char *name, double value) { std::printf("%s %.6f\n", name, value); }

// Runs fn and says its wall time against nominal_ms and the cores it took.
template <typename F>
void animation(const char *ratio, const char *cores, double nominal_ms, F fn) {
  cpu_reading c0 = cpu_of(getpid());
  double t0 = now_ms();
  fn();
  double wall = now_ms() - t0;
  cpu_reading c1 = cpu_of(getpid());
  say(ratio, wall / nominal_ms);
  if (cores != nullptr) say(cores, (c1.ms - c0.ms) / wall);
}

int child(int scale) {
  plat::config cfg;
  cfg.scale = scale;
  if (plat::start(cfg) != 0) return 1;
  uint32_t code = default_operator_code;
  static machine m;
  initmachine(&m, code);
  if (!startmachine(&m)) return 1;
  sleep_ms(300);

  present_ms.clear();
  for (int i = 0; i < 3; i++) {
    animation("scroll_ratio", "scroll_cores", 1310, [] { matrixscroll("Power On...System OK"); });
    sleep_ms(100);
  }
  for (int i = 0; i < 5; i++) {
    animation("sugar_ratio", nullptr, 660, [] { dropsugar(); });
    sleep_ms(100);
  }
  // A black coffee with two sugars: 4,535 ms of pauses and 660 a portion.
  animation("serve_ratio", "serve_cores", 4535 + 2 * 660, [] { servedrink(216, 1); });
  std::vector<double> p = present_ms;
  say("present_median_ms", median(p));
  say("present_p90_ms", percentile(p, 0.9));
  say("presents", static_cast<double>(p.size()));

  // A tone after a long silence, as a key tone comes.
  for (int i = 0; i < 5; i++) {
    sleep_ms(1500);
    sounded = -1;
    asked = now_ms();
    plat::sound(400);
    double t0 = now_ms();
    while (sounded.load() < 0 && now_ms() - t0 < 500) sleep_ms(0.2);
    if (sounded.load() >= 0) say("onset_ms", sounded.load() - asked.load());
    asked = -1;
    sleep_ms(100);
    plat::nosound();
  }
  plat::closegraph();
  plat::finish();
  return 0;
}

// ---------------------------------------------------------------------------
// The real program on the display, watched and clicked as an X client.

struct x_client {
  Display *d = nullptr;
  int damage_event = 0;
};

bool has_name(Display *d, Window w, const char *name) {
  char *got = nullptr;
  bool same = XFetchName(d, w, &got) != 0 && got != nullptr && std::strcmp(got, name) == 0;
  if (got != nullptr) XFree(got);
  return same;
}

Window find_window(Display *d, Window under, const char *name) {
  if (has_name(d, under, name)) return under;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, under, &root, &parent, &kids, &n) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && found == 0; i++) found = find_window(d, kids[i], name);
  if (kids != nullptr) XFree(kids);
  return found;
}

int ignore_errors(Display *, XErrorEvent *) { return 0; }

struct program {
  pid_t pid = -1;
  Window window = 0;
  Damage damage = 0;
  int scale = 1;
  int root_x = 0, root_y = 0;
};

bool launch(x_client *x, program *p, int scale, const char *trace) {
  std::string bin = std::getenv("QUAFFOMAT_BIN") ? std::getenv("QUAFFOMAT_BIN") : "quaffomat";
  p->scale = scale;
  p->pid = fork();
  if (p->pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::string s = std::to_string(scale);
    execl(bin.c_str(), bin.c_str(), "--scale", s.c_str(), "--trace", trace,
          static_cast<char *>(nullptr));
    _exit(127);
  }
  Window root = DefaultRootWindow(x->d);
  for (int i = 0; i < 200 && p->window == 0; i++) {
    sleep_ms(50);
    p->window = find_window(x->d, root, "Quaffomat");
  }
  if (p->window == 0) return false;
  XWindowAttributes a;
  for (int i = 0; i < 100; i++) {
    if (XGetWindowAttributes(x->d, p->window, &a) != 0 && a.map_state == IsViewable) break;
    sleep_ms(20);
  }
  Window child;
  XTranslateCoordinates(x->d, p->window, root, 0, 0, &p->root_x, &p->root_y, &child);
  p->damage = XDamageCreate(x->d, p->window, XDamageReportRawRectangles);
  XSync(x->d, False);
  return true;
}

// Waits up to ms for a damage report on the program's window; the time it
// came, or -1.
double next_damage(x_client *x, double ms) {
  double until = now_ms() + ms;
  for (;;) {
    while (XPending(x->d) > 0) {
      XEvent e;
      XNextEvent(x->d, &e);
      if (e.type == x->damage_event + XDamageNotify) return now_ms();
    }
    double left = until - now_ms();
    if (left <= 0) return -1;
    pollfd fd{ConnectionNumber(x->d), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::ceil(left)));
  }
}

// Drains damage reports until none has come for quiet_ms.
void settle(x_client *x, double quiet_ms) {
  while (next_damage(x, quiet_ms) >= 0) {
  }
}

void pointer_to(x_client *x, const program &p, int sx, int sy) {
  XTestFakeMotionEvent(x->d, -1, p.root_x + sx * p.scale + p.scale / 2,
                       p.root_y + sy * p.scale + p.scale / 2, 0);
  XFlush(x->d);
}

void press(x_client *x, bool down) {
  XTestFakeButtonEvent(x->d, 1, down ? True : False, 0);
  XFlush(x->d);
}

// A click on the screen point (sx, sy), held 250 ms; the time from the
// release to the first damage after it, or -1.
double click(x_client *x, const program &p, int sx, int sy) {
  pointer_to(x, p, sx, sy);
  settle(x, 100);
  press(x, true);
  sleep_ms(250);
  settle(x, 50);
  double t0 = now_ms();
  press(x, false);
  double t1 = next_damage(x, 1000);
  settle(x, 300);
  return t1 < 0 ? -1 : t1 - t0;
}

// Sends sig and waits for the program to end: the time it took, and whether
// its status was 128 + sig.
double end_with(program *p, int sig, bool *right) {
  double t0 = now_ms();
  kill(p->pid, sig);
  int status = 0;
  waitpid(p->pid, &status, 0);
  double t = now_ms() - t0;
  *right = WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig;
  p->pid = -1;
  return t;
}

void stop(x_client *x, program *p) {
  if (p->damage != 0) XDamageDestroy(x->d, p->damage);
  XSync(x->d, False);
  if (p->pid > 0) {
    kill(p->pid, SIGKILL);
    waitpid(p->pid, nullptr, 0);
  }
  *p = program{};
}

// The centre of the button with that label, as the machine lays them out.
std::pair<int, int> centre(const char *label) {
  static plat::button_spot spots[AmountOfButtons];
  if (spots[0].label == nullptr) buttonspots(spots);
  for (const plat::button_spot &b : spots)
    if (std::strcmp(b.label, label) == 0) return {b.x, b.y};
  std::fprintf(stderr, "no button is labelled %s\n", label);
  std::exit(1);
}

// From the last Cancel in the trace to the ready message the time-out
// revealed after it, in ms; NAN when the trace has no such pair.
double timeout_ms(const std::string &trace) {
  FILE *f = std::fopen(trace.c_str(), "r");
  if (f == nullptr) return NAN;
  char line[256];
  double cancel = NAN, timeout = NAN;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long ms = 0;
    int at = 0;
    if (std::sscanf(line, "%ld %n", &ms, &at) != 1) continue;
    if (std::strcmp(line + at, "button 2\n") == 0) {
      cancel = static_cast<double>(ms);
      timeout = NAN;
    } else if (std::strncmp(line + at, "reveal \"Ready To Vend", 21) == 0 && std::isnan(timeout)) {
      timeout = static_cast<double>(ms);
    }
  }
  std::fclose(f);
  return timeout - cancel;
}

void program_round(x_client *x, int scale, const std::string &work) {
  std::string trace = work + "/trace.txt";
  program p;
  // At rest, then clicks, then the end at rest.
  if (launch(x, &p, scale, trace.c_str())) {
    sleep_ms(4000);  // the power-on scroll and its pause
    settle(x, 200);
    cpu_reading c0 = cpu_of(p.pid);
    double t0 = now_ms();
    sleep_ms(10000);
    cpu_reading c1 = cpu_of(p.pid);
    double wall = now_ms() - t0;
    note("idle_cpu_percent", scale, 100 * (c1.ms - c0.ms) / wall);
    note("idle_wakeups_per_s", scale, (c1.wakeups - c0.wakeups) * 1000 / wall);
    std::vector<double> latency;
    for (int i = 0; i < 10; i++) {
      for (auto [bx, by] : {centre("1"), centre("Cancel")}) {
        double ms = click(x, p, bx, by);
        if (ms >= 0) latency.push_back(ms);
      }
    }
    note("release_to_picture_ms", scale, median(latency));
    // The last Cancel starts the idle counter: 100,000 passes later, 40 s
    // if every pass is counted, the ready message comes back by itself.
    sleep_ms(41000);
    bool right = false;
    note("sigterm_at_rest_ms", scale, end_with(&p, SIGTERM, &right));
    if (!right) std::fprintf(stderr, "SIGTERM at rest: not status 143\n");
    note("timeout_ratio", scale, timeout_ms(trace) / 40000);
  }
  stop(x, &p);
  // During the power-on scroll.
  if (launch(x, &p, scale, trace.c_str())) {
    sleep_ms(700);
    bool right = false;
    note("sigint_in_scroll_ms", scale, end_with(&p, SIGINT, &right));
    if (!right) std::fprintf(stderr, "SIGINT in the scroll: not status 130\n");
  }
  stop(x, &p);
  // During serving: a tea with milk for 20p and 10p, the signal 3 s in.
  if (launch(x, &p, scale, trace.c_str())) {
    sleep_ms(4000);
    for (const char *label : {"1", "0", "0"})
      click(x, p, centre(label).first, centre(label).second);
    sleep_ms(1800);  // the price is wiped in
    for (const char *label : {"20p", "10p"}) click(x, p, centre(label).first, centre(label).second);
    sleep_ms(3000);
    bool right = false;
    note("sighup_in_serving_ms", scale, end_with(&p, SIGHUP, &right));
    if (!right) std::fprintf(stderr, "SIGHUP in serving: not status 129\n");
  }
  stop(x, &p);
}

// This program again, as the child that runs the animations in its window.
void child_round(const char *self, int scale, const std::string &work) {
  std::string out = work + "/child.txt", err = work + "/child.err";
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    std::string s = std::to_string(scale);
    execl(self, self, "--child", s.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  FILE *f = std::fopen(out.c_str(), "r");
  if (f == nullptr) return;
  char name[64];
  double value;
  while (std::fscanf(f, "%63s %lf", name, &value) == 2) note(name, scale, value);
  std::fclose(f);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "the animations at scale %d did not run (see %s)\n", scale, err.c_str());
}

struct goal {
  const char *name, *what;
  double limit;  // at most; NAN for a figure without a goal
};

const goal goals[] = {
    {"idle_cpu_percent", "idle CPU at \"Ready\", % of a core", 0.2},
    {"idle_wakeups_per_s", "  wake-ups a second at rest", NAN},
    {"scroll_cores", "CPU during the power-on scroll, cores", 0.15},
    {"serve_cores", "CPU during serving, cores", NAN},
    {"sugar_ratio", "sugar drop, wall / nominal (660 ms)", 1.01},
    {"scroll_ratio", "scroll, wall / nominal (1,310 ms)", 1.01},
    {"serve_ratio", "serving, wall / nominal (5,855 ms)", 1.02},
    {"timeout_ratio", "idle time-out, wall / 100,000 passes (40 s)", 1.02},
    {"present_median_ms", "present, median ms", 1.0},
    {"present_p90_ms", "present, p90 ms", 2.0},
    {"release_to_picture_ms", "mouse release -> new picture, median ms", 5.0},
    {"sigterm_at_rest_ms", "SIGTERM at rest -> end, ms", 200},
    {"sigint_in_scroll_ms", "SIGINT in the scroll -> end, ms", 200},
    {"sighup_in_serving_ms", "SIGHUP in serving -> end, ms", 200},
    {"onset_ms", "tone onset after silence, ms", NAN},
};

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(std::atoi(argv[2]));
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  if (rounds < 1) rounds = 1;
  x_client x;
  x.d = XOpenDisplay(nullptr);
  int damage_error = 0, test_event, test_error, major, minor;
  if (x.d == nullptr || !XDamageQueryExtension(x.d, &x.damage_event, &damage_error) ||
      !XTestQueryExtension(x.d, &test_event, &test_error, &major, &minor)) {
    std::fprintf(stderr, "window_bench: needs an X display with DAMAGE and XTEST\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  char dir[] = "/tmp/window-bench-XXXXXX";
  std::string work = mkdtemp(dir);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (int r = 0; r < rounds; r++) {
    for (int scale : {1, 2}) {
      std::fprintf(stderr, "round %d of %d, scale %d\n", r + 1, rounds, scale);
      child_round(self.c_str(), scale, work);
      program_round(&x, scale, work);
    }
  }
  std::printf("%-44s %5s %9s %9s %9s %8s\n", "figure", "scale", "min", "median", "max", "goal");
  for (const goal &g : goals) {
    for (int scale : {1, 2}) {
      auto it = figures.find(std::string(g.name) + "@" + std::to_string(scale));
      if (it == figures.end()) continue;
      const std::vector<double> &v = it->second;
      double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
      double mid = median(v);
      std::printf("%-44s %5d %9.3f %9.3f %9.3f", g.what, scale, lo, mid, hi);
      if (std::isnan(g.limit))
        std::printf("\n");
      else
        std::printf(" %8s %s\n", ("<= " + std::to_string(g.limit).substr(0, 5)).c_str(),
                    mid <= g.limit ? "met" : "NOT MET");
    }
  }
  std::filesystem::remove_all(work);
  XCloseDisplay(x.d);
  return 0;
}
