// The window's costs and timings on a real display (run_window_bench.sh gives
// it one under Xvfb), in a window at scales 1 and 2 and on the full screen of
// a second display, 1600x1200 (2.5 times the screen, the sharp filter), each
// printed against its goal:
//
// - of the real program, clicked with XTest and watched through the X
//   server's damage reports: the CPU it takes at rest at "Ready" (all its
//   threads) and its wake-ups, the time from a mouse release to the new
//   picture on the screen, and in the window the idle time-out's 100,000
//   passes against their 40 s and the time from SIGTERM, SIGINT or SIGHUP to
//   its end (at rest, during the power-on scroll, during serving);
// - of the machine's main loop run in this process, clicked the same way: the
//   time from a mouse release to the machine's dispatch of the button
//   (stamped as the loop traces it, on the clock both processes share);
// - of the machine's own animations run in this process on the window: the
//   power-on scroll, the sugar drop and a whole serving, wall time against the
//   sum of their pauses and the CPU they take; how long a present takes (from
//   the first touch of the window's pixels to the return of the call that
//   sends them, stamped around SDL's calls); how soon a tone sounds after the
//   machine asks for it, after a long silence; and in the window the scroll
//   and the sugar drop again with every present made 7 and 20 ms slower, as
//   on a display far away.
//
// Each figure is taken in several rounds; the table gives min, median and
// max over the rounds. A figure that could not be taken is NOT MEASURED, with
// the reason on stderr; the exit status is 1 when a goal is not measured or
// not met.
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

#include "app/loop.h"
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
// The figures, by name and place ("1", "2": a window at that scale; "full":
// the full screen), as the rounds give them, and why any could not be taken.

std::map<std::string, std::vector<double>> figures;
std::map<std::string, std::vector<std::string>> lost;

std::string key(const std::string &name, const std::string &place) { return name + "@" + place; }

void note(const std::string &name, const std::string &place, double value) {
  if (!std::isnan(value)) figures[key(name, place)].push_back(value);
}

void lose(const std::string &name, const std::string &place, const std::string &why) {
  lost[key(name, place)].push_back(why);
}

// ---------------------------------------------------------------------------
// Stamps around SDL's calls, for the presents of this process (the bench is
// linked with --wrap for these): a present runs from the first touch of the
// texture or the window's pixels to the return of the call that shows them.

std::vector<double> present_ms;
double present_began = -1;
// A present made this much slower, as on a display far away.
double present_sleep_ms = 0;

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
  if (present_sleep_ms > 0) sleep_ms(present_sleep_ms);
  int r = __real_SDL_UpdateWindowSurface(window);
  present_ends();
  return r;
}
int __wrap_SDL_UpdateWindowSurfaceRects(void *window, const void *rects, int n) {
  if (present_sleep_ms > 0) sleep_ms(present_sleep_ms);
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

// The main loop's dispatch of a button, stamped as it is traced.
void __real__ZN4plat12trace_buttonEi(int code);
void __wrap__ZN4plat12trace_buttonEi(int code) {
  std::printf("dispatch %d %.4f\n", code, now_ms());
  std::fflush(stdout);
  __real__ZN4plat12trace_buttonEi(code);
}
}

namespace {

// ---------------------------------------------------------------------------
// In this process, as a child: the machine on the window at one place. The
// results go to stdout as "name value" lines for the parent, and "lost name
// reason" for a figure that could not be taken.

void say(const char *name, double value) { std::printf("%s %.6f\n", name, value); }

// Runs fn and says its wall time against nominal_ms and the cores it took.
template <typename F>
void animation(const std::string &ratio, const char *cores, double nominal_ms, F fn) {
  cpu_reading c0 = cpu_of(getpid());
  double t0 = now_ms();
  fn();
  double wall = now_ms() - t0;
  cpu_reading c1 = cpu_of(getpid());
  say(ratio.c_str(), wall / nominal_ms);
  if (cores != nullptr) say(cores, (c1.ms - c0.ms) / wall);
}

// The window at scale "1" or "2", or the full screen.
plat::config config_at(const char *place) {
  plat::config cfg;
  if (std::strcmp(place, "full") == 0)
    cfg.fullscreen = true;
  else
    cfg.scale = std::atoi(place);
  return cfg;
}

// The animations; with slow_ms > 0 only the scroll and the sugar drop, every
// present slowed by slow_ms.
int animations(const char *place, double slow_ms) {
  plat::config cfg = config_at(place);
  if (plat::start(cfg) != 0) return 1;
  uint32_t code = default_operator_code;
  static machine m;
  initmachine(&m, code);
  if (!startmachine(&m)) return 1;
  sleep_ms(300);

  if (slow_ms > 0) {
    std::string slow = "slow" + std::to_string(static_cast<int>(slow_ms)) + "_";
    present_sleep_ms = slow_ms;
    for (int i = 0; i < 3; i++) {
      animation(slow + "scroll_ratio", nullptr, 1310, [] { matrixscroll("Power On...System OK"); });
      sleep_ms(100);
    }
    for (int i = 0; i < 5; i++) {
      animation(slow + "sugar_ratio", nullptr, 660, [] { dropsugar(); });
      sleep_ms(100);
    }
    present_sleep_ms = 0;
    plat::closegraph();
    plat::finish();
    return 0;
  }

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
  if (p.empty()) {
    std::printf("lost present_median_ms no present was stamped\n");
    std::printf("lost present_p90_ms no present was stamped\n");
  } else {
    say("present_median_ms", median(p));
    say("present_p90_ms", percentile(p, 0.9));
  }

  // A tone after a long silence, as a key tone comes.
  for (int i = 0; i < 5; i++) {
    sleep_ms(1500);
    sounded = -1;
    asked = now_ms();
    plat::sound(400);
    double t0 = now_ms();
    while (sounded.load() < 0 && now_ms() - t0 < 500) sleep_ms(0.2);
    if (sounded.load() >= 0)
      say("onset_ms", sounded.load() - asked.load());
    else
      std::printf("lost onset_ms no sound came within 500 ms of the tone\n");
    asked = -1;
    sleep_ms(100);
    plat::nosound();
  }
  plat::closegraph();
  plat::finish();
  return 0;
}

// The machine's main loop, as the program runs it, until a signal ends it;
// each dispatch is stamped on stdout.
int main_loop(const char *place) {
  plat::config cfg = config_at(place);
  static machine m;
  initmachine(&m, default_operator_code);
  plat::button_spot spots[AmountOfButtons];
  describemachine(&cfg, spots, &m);
  if (plat::start(cfg) != 0) return 1;
  if (!startmachine(&m)) return 1;
  while (m.QUIT == 0 && !plat::closed()) runpass(&m);
  plat::closegraph();
  return plat::finish();
}

// ---------------------------------------------------------------------------
// A program on the display, watched and clicked as an X client.

struct x_client {
  Display *d = nullptr;
  int damage_event = 0;
  std::string name;  // the display's, for the programs started on it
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
  // Where the picture lies on the root window, and how many of its pixels a
  // dot of the screen takes.
  double left = 0, top = 0, factor = 1;
};

// Whether the program has ended already; if so, says how in *why.
bool ended(program *p, std::string *why) {
  int status = 0;
  if (p->pid <= 0 || waitpid(p->pid, &status, WNOHANG) != p->pid) return false;
  p->pid = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    *why = "it could not be started";
  else if (WIFEXITED(status))
    *why = "it ended at once with status " + std::to_string(WEXITSTATUS(status));
  else
    *why = "it was ended by signal " + std::to_string(WTERMSIG(status));
  return true;
}

// Starts args[0] with args on the display, stdout to out (or nowhere), and
// waits for its window to show: on the full screen, as large as the display.
// False, with the reason in *why, when it does not.
bool launch(x_client *x, program *p, const std::vector<std::string> &args, bool full,
            const std::string &out, std::string *why) {
  p->pid = fork();
  if (p->pid == 0) {
    std::freopen(out.empty() ? "/dev/null" : out.c_str(), "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    setenv("DISPLAY", x->name.c_str(), 1);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Window root = DefaultRootWindow(x->d);
  for (int i = 0; i < 200 && p->window == 0; i++) {
    sleep_ms(50);
    if (ended(p, why)) return false;
    p->window = find_window(x->d, root, "Quaffomat");
  }
  if (p->window == 0) {
    *why = "its window did not come within 10 s";
    return false;
  }
  XWindowAttributes a{}, r{};
  XGetWindowAttributes(x->d, root, &r);
  bool ready = false;
  for (int i = 0; i < 250 && !ready; i++) {
    ready = XGetWindowAttributes(x->d, p->window, &a) != 0 && a.map_state == IsViewable &&
            (!full || (a.width == r.width && a.height == r.height));
    if (!ready) sleep_ms(20);
  }
  if (!ready) {
    *why = full ? "its window did not fill the screen within 5 s"
                : "its window did not show within 5 s";
    return false;
  }
  Window child;
  int rx = 0, ry = 0;
  XTranslateCoordinates(x->d, p->window, root, 0, 0, &rx, &ry, &child);
  // The picture as large as fits with the screen's shape, centred.
  double w = a.width, h = a.height;
  double pw = w * plat::screen_height >= h * plat::screen_width
                  ? h * plat::screen_width / plat::screen_height
                  : w;
  p->factor = pw / plat::screen_width;
  p->left = rx + (w - pw) / 2;
  p->top = ry + (h - p->factor * plat::screen_height) / 2;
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
  XTestFakeMotionEvent(x->d, -1, static_cast<int>(p.left + (sx + 0.5) * p.factor),
                       static_cast<int>(p.top + (sy + 0.5) * p.factor), 0);
  XFlush(x->d);
}

void press(x_client *x, bool down) {
  XTestFakeButtonEvent(x->d, 1, down ? True : False, 0);
  XFlush(x->d);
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

// A click on the button, held 250 ms: when it was let go, and the time from
// then to the first damage after it (-1: none within a second).
struct click_times {
  double released, to_picture;
};

click_times click(x_client *x, const program &p, const char *label) {
  pointer_to(x, p, centre(label).first, centre(label).second);
  settle(x, 100);
  press(x, true);
  sleep_ms(250);
  settle(x, 50);
  double t0 = now_ms();
  press(x, false);
  double t1 = next_damage(x, 1000);
  settle(x, 300);
  return {t0, t1 < 0 ? -1 : t1 - t0};
}

// Sends sig and waits up to 5 s for the program to end: the time it took, or
// NAN with the reason in *why when it did not end, or not with status 128 + sig.
double end_with(program *p, int sig, std::string *why) {
  double t0 = now_ms();
  kill(p->pid, sig);
  int status = 0;
  pid_t got = 0;
  while ((got = waitpid(p->pid, &status, WNOHANG)) == 0 && now_ms() - t0 < 5000) sleep_ms(0.2);
  double t = now_ms() - t0;
  if (got != p->pid) {
    *why = "it did not end within 5 s";
    return NAN;
  }
  p->pid = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 128 + sig) {
    *why = WIFEXITED(status) ? "it ended with status " + std::to_string(WEXITSTATUS(status)) +
                                   ", not " + std::to_string(128 + sig)
                             : "it was ended by signal " + std::to_string(WTERMSIG(status));
    return NAN;
  }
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

// The real program's figures, in a window and on the full screen.
const std::vector<std::string> window_figures = {
    "idle_cpu_percent", "idle_wakeups_per_s",  "release_to_picture_ms", "sigterm_at_rest_ms",
    "timeout_ratio",    "sigint_in_scroll_ms", "sighup_in_serving_ms"};
const std::vector<std::string> full_figures = {"idle_cpu_percent", "idle_wakeups_per_s",
                                               "release_to_picture_ms"};

// A signal's end of the run, noted as name.
void note_end(program *p, int sig, const char *name, const std::string &place) {
  std::string why;
  double ms = end_with(p, sig, &why);
  if (std::isnan(ms))
    lose(name, place, why);
  else
    note(name, place, ms);
}

std::vector<std::string> program_args(const std::string &bin, const std::string &place,
                                      const std::string &trace) {
  if (place == "full") return {bin, "--fullscreen", "--trace", trace};
  return {bin, "--scale", place, "--trace", trace};
}

// The real program: at rest, then clicks; in a window also the time-out and
// the signals.
void program_round(x_client *x, const std::string &place, const std::string &work) {
  const char *from_env = std::getenv("QUAFFOMAT_BIN");
  std::string bin = from_env != nullptr ? from_env : "quaffomat";
  std::string trace = work + "/trace.txt", why;
  bool full = place == "full";
  program p;
  if (!launch(x, &p, program_args(bin, place, trace), full, "", &why)) {
    for (const std::string &name : full ? full_figures : window_figures)
      lose(name, place, bin + ": " + why);
    stop(x, &p);
    return;
  }
  sleep_ms(4000);  // the power-on scroll and its pause
  settle(x, 200);
  cpu_reading c0 = cpu_of(p.pid);
  double t0 = now_ms();
  sleep_ms(10000);
  cpu_reading c1 = cpu_of(p.pid);
  double wall = now_ms() - t0;
  note("idle_cpu_percent", place, 100 * (c1.ms - c0.ms) / wall);
  note("idle_wakeups_per_s", place, (c1.wakeups - c0.wakeups) * 1000 / wall);
  std::vector<double> latency;
  int missed = 0;
  for (int i = 0; i < 10; i++) {
    for (const char *label : {"1", "Cancel"}) {
      double ms = click(x, p, label).to_picture;
      if (ms >= 0)
        latency.push_back(ms);
      else
        missed++;
    }
  }
  if (missed > 0)
    lose("release_to_picture_ms", place,
         std::to_string(missed) + " of 20 clicks drew nothing within 1 s");
  else
    note("release_to_picture_ms", place, median(latency));
  if (full) {
    stop(x, &p);
    return;
  }
  // The last Cancel starts the idle counter: 100,000 passes later, 40 s
  // if every pass is counted, the ready message comes back by itself.
  sleep_ms(41000);
  note_end(&p, SIGTERM, "sigterm_at_rest_ms", place);
  double t = timeout_ms(trace);
  if (std::isnan(t))
    lose("timeout_ratio", place,
         "the trace has no Cancel followed by the time-out's ready message");
  else
    note("timeout_ratio", place, t / 40000);
  stop(x, &p);

  // During the power-on scroll.
  if (launch(x, &p, program_args(bin, place, trace), false, "", &why)) {
    sleep_ms(700);
    note_end(&p, SIGINT, "sigint_in_scroll_ms", place);
  } else {
    lose("sigint_in_scroll_ms", place, bin + ": " + why);
  }
  stop(x, &p);
  // During serving: a tea with milk for 20p and 10p, the signal 3 s in.
  if (launch(x, &p, program_args(bin, place, trace), false, "", &why)) {
    sleep_ms(4000);
    for (const char *label : {"1", "0", "0"}) click(x, p, label);
    sleep_ms(1800);  // the price is wiped in
    for (const char *label : {"20p", "10p"}) click(x, p, label);
    sleep_ms(3000);
    note_end(&p, SIGHUP, "sighup_in_serving_ms", place);
  } else {
    lose("sighup_in_serving_ms", place, bin + ": " + why);
  }
  stop(x, &p);
}

// The machine's main loop in this program again, clicked: from each release
// to the dispatch it stamped.
void dispatch_round(x_client *x, const char *self, const std::string &place,
                    const std::string &work) {
  const char *name = "release_to_dispatch_ms";
  std::string out = work + "/dispatch.txt", why;
  program p;
  if (!launch(x, &p, {self, "--loop", place}, place == "full", out, &why)) {
    lose(name, place, std::string("the main loop: ") + why);
    stop(x, &p);
    return;
  }
  sleep_ms(4000);
  settle(x, 200);
  std::vector<double> released;
  for (int i = 0; i < 10; i++)
    for (const char *label : {"1", "Cancel"}) released.push_back(click(x, p, label).released);
  std::string ending;
  if (std::isnan(end_with(&p, SIGTERM, &ending))) lose(name, place, "the main loop: " + ending);
  stop(x, &p);
  std::vector<double> stamps;
  if (FILE *f = std::fopen(out.c_str(), "r")) {
    int code = 0;
    double at = 0;
    while (std::fscanf(f, "dispatch %d %lf\n", &code, &at) == 2) stamps.push_back(at);
    std::fclose(f);
  }
  // Each release's dispatch is the first stamp after it, before the next one.
  std::vector<double> latency;
  for (size_t i = 0; i < released.size(); i++) {
    double next = i + 1 < released.size() ? released[i + 1] : INFINITY;
    auto at = std::lower_bound(stamps.begin(), stamps.end(), released[i]);
    if (at != stamps.end() && *at < next) latency.push_back(*at - released[i]);
  }
  if (latency.size() != released.size())
    lose(name, place,
         std::to_string(released.size() - latency.size()) + " of " +
             std::to_string(released.size()) + " clicks were not dispatched");
  else
    note(name, place, median(latency));
}

// This program again, as the child that runs the animations in its window:
// all of them, or with slow_ms the slowed presents' round.
void child_round(x_client *x, const char *self, const std::string &place, double slow_ms,
                 const std::vector<std::string> &names, const std::string &work) {
  std::string out = work + "/child.txt", err = work + "/child.err";
  std::string slow = std::to_string(static_cast<int>(slow_ms));
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    setenv("DISPLAY", x->name.c_str(), 1);
    execl(self, self, "--child", place.c_str(), slow.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::map<std::string, bool> came;
  if (FILE *f = std::fopen(out.c_str(), "r")) {
    char line[256], name[64];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      double value = 0;
      int at = 0;
      if (std::sscanf(line, "lost %63s %n", name, &at) == 1) {
        std::string why = line + at;
        if (!why.empty() && why.back() == '\n') why.pop_back();
        lose(name, place, why);
        came[name] = true;
      } else if (std::sscanf(line, "%63s %lf", name, &value) == 2) {
        note(name, place, value);
        came[name] = true;
      }
    }
    std::fclose(f);
  }
  std::string why;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "the animations did not run";
    if (FILE *f = std::fopen(err.c_str(), "r")) {
      char line[256];
      if (std::fgets(line, sizeof line, f) != nullptr) {
        why += ": ";
        why += line;
        if (why.back() == '\n') why.pop_back();
      }
      std::fclose(f);
    }
  }
  for (const std::string &name : names)
    if (!came[name]) lose(name, place, why.empty() ? "the animations did not say it" : why);
}

struct goal {
  const char *name, *what;
  double limit;  // at most; NAN for a figure without a goal
  bool window_only;
};

const goal goals[] = {
    {"idle_cpu_percent", "idle CPU at \"Ready\", % of a core", 0.2, false},
    {"idle_wakeups_per_s", "  wake-ups a second at rest", NAN, false},
    {"scroll_cores", "CPU during the power-on scroll, cores", 0.15, false},
    {"serve_cores", "CPU during serving, cores", NAN, false},
    {"sugar_ratio", "sugar drop, wall / nominal (660 ms)", 1.01, false},
    {"slow7_sugar_ratio", "  the same, every present 7 ms slower", 1.01, true},
    {"slow20_sugar_ratio", "  the same, every present 20 ms slower", 1.01, true},
    {"scroll_ratio", "scroll, wall / nominal (1,310 ms)", 1.01, false},
    {"slow7_scroll_ratio", "  the same, every present 7 ms slower", 1.01, true},
    {"slow20_scroll_ratio", "  the same, every present 20 ms slower", 1.01, true},
    {"serve_ratio", "serving, wall / nominal (5,855 ms)", 1.02, false},
    {"timeout_ratio", "idle time-out, wall / 100,000 passes (40 s)", 1.02, true},
    {"present_median_ms", "present, median ms", 1.0, false},
    {"present_p90_ms", "present, p90 ms", 2.0, false},
    {"release_to_picture_ms", "mouse release -> new picture, median ms", 5.0, false},
    {"release_to_dispatch_ms", "mouse release -> dispatch, median ms", 2.9, false},
    {"sigterm_at_rest_ms", "SIGTERM at rest -> end, ms", 200, true},
    {"sigint_in_scroll_ms", "SIGINT in the scroll -> end, ms", 200, true},
    {"sighup_in_serving_ms", "SIGHUP in serving -> end, ms", 200, true},
    {"onset_ms", "tone onset after silence, ms", NAN, false},
};

bool open_display(x_client *x, const char *name) {
  x->d = XOpenDisplay(name);
  int damage_error = 0, test_event, test_error, major, minor;
  if (x->d == nullptr || !XDamageQueryExtension(x->d, &x->damage_event, &damage_error) ||
      !XTestQueryExtension(x->d, &test_event, &test_error, &major, &minor))
    return false;
  x->name = DisplayString(x->d);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return animations(argv[2], argc > 3 ? std::atof(argv[3]) : 0);
  if (argc == 3 && std::strcmp(argv[1], "--loop") == 0) return main_loop(argv[2]);
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  if (rounds < 1) rounds = 1;
  XSetErrorHandler(ignore_errors);
  x_client window, full;
  if (!open_display(&window, nullptr)) {
    std::fprintf(stderr, "window_bench: needs an X display with DAMAGE and XTEST\n");
    return 1;
  }
  // The full screen on a display of its own, with a window manager.
  const char *full_display = std::getenv("WINDOW_BENCH_FULL_DISPLAY");
  bool has_full = full_display != nullptr && open_display(&full, full_display);
  if (!has_full)
    lose("", "full",
         full_display == nullptr ? "WINDOW_BENCH_FULL_DISPLAY names no display for the full screen"
                                 : std::string("cannot open the display ") + full_display);
  char dir[] = "/tmp/window-bench-XXXXXX";
  std::string work = mkdtemp(dir);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::vector<std::string> animated = {"scroll_ratio",   "scroll_cores", "sugar_ratio",
                                             "serve_ratio",    "serve_cores",  "present_median_ms",
                                             "present_p90_ms", "onset_ms"};
  std::vector<std::string> places = {"1", "2"};
  if (has_full) places.push_back("full");
  for (int r = 0; r < rounds; r++) {
    for (const std::string &place : places) {
      std::fprintf(stderr, "round %d of %d, %s\n", r + 1, rounds,
                   place == "full" ? "full screen" : ("scale " + place).c_str());
      x_client *x = place == "full" ? &full : &window;
      child_round(x, self.c_str(), place, 0, animated, work);
      if (place != "full") {
        for (int slow : {7, 20}) {
          std::string s = "slow" + std::to_string(slow) + "_";
          child_round(x, self.c_str(), place, slow, {s + "scroll_ratio", s + "sugar_ratio"}, work);
        }
      }
      program_round(x, place, work);
      dispatch_round(x, self.c_str(), place, work);
    }
  }

  std::printf("%-44s %5s %9s %9s %9s %8s\n", "figure", "at", "min", "median", "max", "goal");
  bool all_met = true;
  for (const goal &g : goals) {
    for (const char *place : {"1", "2", "full"}) {
      bool on_full = std::strcmp(place, "full") == 0;
      if (g.window_only && on_full) continue;
      std::string k = key(g.name, place);
      auto it = figures.find(k);
      std::printf("%-44s %5s", g.what, place);
      if (it != figures.end()) {
        const std::vector<double> &v = it->second;
        std::printf(" %9.3f %9.3f %9.3f", *std::min_element(v.begin(), v.end()), median(v),
                    *std::max_element(v.begin(), v.end()));
      } else {
        std::printf(" %9s %9s %9s", "-", "-", "-");
      }
      std::string limit = std::isnan(g.limit) ? "" : "<= " + std::to_string(g.limit).substr(0, 5);
      if (it == figures.end() || lost.count(k) != 0) {
        // Not taken, or not in every round.
        std::printf(" %8s NOT MEASURED\n", limit.c_str());
        if (!std::isnan(g.limit)) all_met = false;
        std::vector<std::string> why = lost.count(k) != 0 ? lost[k] : lost[key("", place)];
        if (why.empty()) why.push_back("no value came");
        std::sort(why.begin(), why.end());
        why.erase(std::unique(why.begin(), why.end()), why.end());
        for (const std::string &w : why)
          std::fprintf(stderr, "NOT MEASURED: %s at %s: %s\n", g.what,
                       on_full ? "the full screen" : (std::string("scale ") + place).c_str(),
                       w.c_str());
        continue;
      }
      if (std::isnan(g.limit)) {
        std::printf("\n");
        continue;
      }
      bool met = median(it->second) <= g.limit;
      all_met = all_met && met;
      std::printf(" %8s %s\n", limit.c_str(), met ? "met" : "NOT MET");
    }
  }
  std::filesystem::remove_all(work);
  XCloseDisplay(window.d);
  if (has_full) XCloseDisplay(full.d);
  return all_met ? 0 : 1;
}
