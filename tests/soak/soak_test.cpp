// The machine left running for hours under seeded random input: customers
// buying, cancelling and asking for their money back, stray clicks and drags
// anywhere, every button pushed in every state, and the operator changing
// the stock, the prices and the clock. Every pass is checked (see
// support/soakcheck.h).
//
//   QUAFFOMAT_SOAK_HOURS   virtual hours to soak (default 10)
//   QUAFFOMAT_SOAK_SEED    the first session's seed (default 1)
//   QUAFFOMAT_SOAK_REPLAY  a script to run with the same checks instead
//
// A failing session is written out as a script: the real program replays it
// (quaffomat --headless --script FILE), and so does QUAFFOMAT_SOAK_REPLAY.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/machine.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "support/run.h"
#include "support/screen.h"
#include "support/soakcheck.h"

namespace {

using testsupport::soakresult;

constexpr uint32_t operator_code = default_operator_code;
constexpr int64_t session_ms = 150 * 60 * 1000;  // a session idles 2.5 hours at most

const uint32_t codes[] = {100, 105, 106, 110, 115, 116, 200, 205, 206, 210,
                          215, 216, 300, 305, 306, 400, 450, 500, 550};
// Every button but QUIT!!, by the label a script pushes.
const char *const labels[] = {"Return",
                              "Cancel",
                              "0",
                              "1",
                              "2",
                              "3",
                              "4",
                              "5",
                              "6",
                              "7",
                              "8",
                              "9",
                              "Enter",
                              "On",
                              "Off",
                              "\xC2\xA3"
                              "1",
                              "50p",
                              "20p",
                              "10p",
                              "5p",
                              "Up",
                              "Dn",
                              "Change"};
const char *const coinlabels[] = {
    "\xC2\xA3"
    "1",
    "50p", "20p", "10p", "5p"};

double envnumber(const char *name, double fallback) {
  const char *v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atof(v) : fallback;
}

// A session of random input: episodes one after another until the idle
// periods alone add up to idle_ms of virtual time, then QUIT!!.
class generator {
 public:
  explicit generator(uint64_t seed) : rng_(seed) {}

  std::string session(int64_t idle_ms, int clock_seconds) {
    out_.str("");
    char clock[32];
    std::snprintf(clock, sizeof clock, "clock %02d:%02d:%02d", clock_seconds / 3600,
                  clock_seconds / 60 % 60, clock_seconds % 60);
    out_ << clock << "\n";
    idle_ = 0;
    while (idle_ < idle_ms) episode();
    out_ << "push QUIT!!\n";
    return out_.str();
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  void push(const char *label) { out_ << "push " << label << "\n"; }
  void type(uint32_t n) { out_ << "type " << n << "\n"; }
  void passes(int64_t n) {
    out_ << "passes " << n << "\n";
    idle_ += n * 1000 / plat::passes_per_second;
  }

  // QUIT!! would end the session: no click lands on its face.
  static bool onquit(int x, int y) {
    const buttonlayout &q = buttonlayouts[button_quit];
    return q.x1 < x && x < q.x2 && q.y1 < y && y < q.y2;
  }
  void spot(int *x, int *y) {
    do {
      *x = pick(plat::screen_width);
      *y = pick(plat::screen_height);
    } while (onquit(*x, *y));
  }

  // A press somewhere, perhaps held and dragged, and a release somewhere.
  void stray() {
    int x, y;
    spot(&x, &y);
    out_ << "press " << x << " " << y << "\n";
    for (int i = pick(4); i > 0; i--) out_ << "move " << pick(640) << " " << pick(480) << "\n";
    if (chance(0.3)) passes(range(1, 3000));
    if (chance(0.4)) spot(&x, &y);
    out_ << "release " << x << " " << y << "\n";
  }

  void coins(int n) {
    for (int i = 0; i < n; i++) {
      if (chance(0.1)) stray();
      push(coinlabels[pick(5)]);
    }
  }

  void customer() {
    if (chance(0.5)) {
      push("Return");  // whatever the last one left behind
      push("Cancel");
    }
    int how = pick(20);
    if (how < 14)
      type(codes[pick(19)]);
    else if (how == 14)
      type(20361);  // the hidden code
    else if (how == 15)
      out_ << "type " << operator_code / 10 << "\npush Enter\n";
    else if (how == 16)
      out_ << "type " << range(1, 99) << "\npush Enter\n";
    else
      type(static_cast<uint32_t>(range(0, 99999)));
    if (chance(0.15)) push("Cancel");
    coins(range(0, 8));
    if (chance(0.3)) push("Return");
    if (chance(0.2)) passes(range(1000, 120000));  // may run into the time-out
    if (chance(0.1)) push("Cancel");
  }

  // Up from Exit+Save runs through the prices to the clock, Dn through the
  // stock; settings are typed at random, now and then far out of range.
  void operatorvisit() {
    push("Return");
    push("Cancel");
    type(operator_code);
    int p = setting_exitsave;
    if (chance(0.5)) {
      // a restock: every stock level, from the cups to the lemon
      for (; p < setting_lemon; p++) {
        push("Dn");
        type(static_cast<uint32_t>(range(3, 40)));
        push("Enter");
      }
    }
    for (int n = range(1, 8); n > 0; n--) {
      // by way of Exit+Save: Dn climbs back to it from below, Up from above
      int target = pick(valuecount);
      for (; p < setting_exitsave; p++) push("Dn");
      for (; p > setting_exitsave; p--) push("Up");
      for (; p > target; p--) push("Up");
      for (; p < target; p++) push("Dn");
      if (p == setting_exitsave) continue;
      uint32_t v;
      if (p <= setting_minutes)
        v = static_cast<uint32_t>(range(0, p == setting_hours ? 30 : 75));
      else if (p <= setting_teaprice)
        v = chance(0.8) ? 5 * range(1, 30) : range(1, 999);
      else
        v = chance(0.9) ? range(0, 20) : range(0, 99999);
      type(v);
      push(chance(0.85) ? "Enter" : "Cancel");
    }
    // From any state of operator mode: Cancel, then Up and Enter until
    // Enter lands on Exit+Save; outside operator mode these do nothing.
    if (chance(0.9)) {
      push("Cancel");
      for (int i = 0; i < valuecount; i++) out_ << "push Up\npush Enter\n";
    }
  }

  void idle() {
    int how = pick(100);
    if (how < 40)
      passes(range(1, 2500));
    else if (how < 85)
      passes(range(95000, 110000));  // around the time-out and the cup countdown
    else if (how < 98)
      passes(static_cast<int64_t>(range(1, 5)) * 60 * plat::passes_per_second);
    else
      passes(static_cast<int64_t>(range(10, 40)) * 60 * plat::passes_per_second);
  }

  void episode() {
    int what = pick(100);
    if (what < 45) {
      customer();
    } else if (what < 55) {
      for (int i = range(1, 5); i > 0; i--) stray();
    } else if (what < 65) {
      for (int i = range(1, 8); i > 0; i--) push(labels[pick(23)]);
    } else if (what < 72) {
      operatorvisit();
    } else if (what < 75) {
      int s = chance(0.3) ? range(23 * 3600 + 3500, 86399) : range(0, 86399);
      char clock[32];
      std::snprintf(clock, sizeof clock, "clock %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
      out_ << clock << "\n";
    } else {
      idle();
    }
  }

  std::mt19937_64 rng_;
  std::ostringstream out_;
  int64_t idle_ = 0;
};

// Ends the test program, naming the session, if no pass has run for a minute.
class watchdog {
 public:
  watchdog(const std::string *script, uint64_t seed) : script_(script), seed_(seed) {
    thread_ = std::thread([this] { watch(); });
  }
  ~watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  void watch() {
    int64_t last = testsupport::soakpasses();
    int still = 0;
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int64_t now = testsupport::soakpasses();
      still = now == last ? still + 1 : 0;
      last = now;
      if (still == 600) {
        std::string path = "soak-failure-" + std::to_string(seed_) + ".script";
        testsupport::write_file(path, *script_);
        std::fprintf(stderr, "soak seed %llu: the loop stopped passing; session written to %s\n",
                     static_cast<unsigned long long>(seed_), path.c_str());
        std::abort();
      }
    }
  }
  const std::string *script_;
  uint64_t seed_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(Soak, HoursOfRandomInputKeepTheMoneyTheStockAndThePictureRight) {
  if (const char *replay = std::getenv("QUAFFOMAT_SOAK_REPLAY")) {
    std::string script = testsupport::read_file(replay);
    soakresult r = testsupport::soaksession(script);
    EXPECT_TRUE(r.ok) << replay << ": " << r.failure;
    return;
  }
  double hours = envnumber("QUAFFOMAT_SOAK_HOURS", 10);
  uint64_t seed = static_cast<uint64_t>(envnumber("QUAFFOMAT_SOAK_SEED", 1));
  int sessions = static_cast<int>((hours * 3600000 + session_ms - 1) / session_ms);
  testsupport::soakfigures total;
  int64_t virtual_ms = 0;
  for (int i = 0; i < sessions; i++, seed++) {
    generator g(seed);
    int clock = static_cast<int>(seed * 7919 % 86400);
    std::string script = g.session(static_cast<int64_t>(hours * 3600000 / sessions), clock);
    watchdog dog(&script, seed);
    soakresult r = testsupport::soaksession(script, clock);
    if (!r.ok) {
      std::string path = "soak-failure-" + std::to_string(seed) + ".script";
      testsupport::write_file(
          path, "# soak seed " + std::to_string(seed) + ": " + r.failure + "\n" + script);
      ADD_FAILURE() << "soak seed " << seed << " " << r.failure << "\nthe session is written to "
                    << path;
      return;
    }
    EXPECT_TRUE(r.quit) << "seed " << seed << ": the session did not end with QUIT!!";
    virtual_ms += r.virtual_ms;
    const testsupport::soakfigures &f = r.figures;
    total.passes += f.passes;
    total.dispatches += f.dispatches;
    total.coins_accepted += f.coins_accepted;
    total.coins_refused += f.coins_refused;
    total.vends += f.vends;
    total.refunds += f.refunds;
    total.operator_entries += f.operator_entries;
    total.exit_saves += f.exit_saves;
    total.timeouts += f.timeouts;
    total.phantom_5p += f.phantom_5p;
    total.accepted_pence += f.accepted_pence;
    total.paid_pence += f.paid_pence;
    total.screen_checks += f.screen_checks;
  }
  EXPECT_GE(virtual_ms, hours * 3600000);
  std::printf(
      "soak: %d sessions, %.1f virtual hours, %lld passes, %lld button codes, %lld coins taken "
      "and %lld refused, %lld vends, %lld refunds, %lld operator entries, %lld Exit+Save, %lld "
      "time-outs, %lld 5p coins owed, %lld pictures checked\n",
      sessions, virtual_ms / 3600000.0, static_cast<long long>(total.passes),
      static_cast<long long>(total.dispatches), static_cast<long long>(total.coins_accepted),
      static_cast<long long>(total.coins_refused), static_cast<long long>(total.vends),
      static_cast<long long>(total.refunds), static_cast<long long>(total.operator_entries),
      static_cast<long long>(total.exit_saves), static_cast<long long>(total.timeouts),
      static_cast<long long>(total.phantom_5p), static_cast<long long>(total.screen_checks));
}

// A generated session is an ordinary script: the real program plays it to
// its QUIT!!, which is what makes a failing session replayable.
TEST(Soak, ASessionReplaysInTheRealProgram) {
  generator g(7);
  std::string script = g.session(60 * 1000, testsupport::noon);
  testsupport::run_result r = testsupport::run_script(script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Thanks for using Quaffomat\n", 0), 0u);
  ASSERT_FALSE(r.lines("button ").empty());
  EXPECT_EQ(r.lines("button ").back().text, "button 3");
}

// The watch is not blind: each kind of fault planted into one pass is named.
TEST(Soak, TheWatchNamesEveryKindOfFault) {
  struct planted {
    const char *fault;
    void (*plant)(machine *after);
    const char *named;
  };
  const planted cases[] = {
      {"a coin appears", [](machine *a) { a->wad[2]++; }, "gained 1 coin(s) of 20p"},
      {"a coin vanishes", [](machine *a) { a->wad[1]--; }, "paid out with nothing owed"},
      {"a cup vanishes", [](machine *a) { a->values[setting_cups]--; }, "setting 8 became 9"},
      {"a price moves", [](machine *a) { a->prices[0] = 5; }, "price 0 became 5"},
      {"coins for nothing", [](machine *a) { a->md = mode_paying; },
       "takes coins for no accepted selection"},
      {"a pixel on the background", [](machine *) { plat::bar(3, 300, 3, 300); }, "pixel (3, 300)"},
      {"a lit dot between the columns", [](machine *) { plat::bar(108, 95, 108, 95); },
       "pixel (108, 95) is colour 8, on the display's grid"},
      {"a column past the 130th", [](machine *) { plat::bar(625, 95, 627, 97); },
       "pixel (625, 95)"},
  };
  for (const planted &c : cases) {
    testsupport::open_headless_screen();
    static machine m;
    initmachine(&m, operator_code);
    ASSERT_TRUE(startmachine(&m));
    testsupport::soakcheck s;
    ASSERT_TRUE(testsupport::soakbegin(&s, m)) << s.failure;
    machine before = m;
    plat::setfillstyle(1, 8);
    c.plant(&m);
    bool good = testsupport::soakpass(&s, before, m) && testsupport::soakscreen(&s);
    EXPECT_FALSE(good) << c.fault;
    EXPECT_NE(s.failure.find(c.named), std::string::npos) << c.fault << ": " << s.failure;
  }
  plat::finish();
}

}  // namespace
