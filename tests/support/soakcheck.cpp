// The pass-by-pass watch of a long run: money, stock and the picture.
#include "support/soakcheck.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/loop.h"
#include "app/startup.h"
#include "money/money.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

namespace testsupport {

namespace {

constexpr int width = plat::screen_width;
constexpr int height = plat::screen_height;
constexpr int16_t coinvalue[5] = {100, 50, 20, 10, 5};
constexpr uint32_t idle_timeout = 100000;

// What may happen to a pixel after start-up.
enum : uint8_t {
  fixed,    // never changes
  grid,     // the display's unlit grid between the dots: always colour 7
  dot,      // a dot of one of the 130 columns: unlit 7 or lit 8
  redrawn,  // a part the machine redraws: buttons, light, menu board, cup window
};
constexpr int unlit = 7, lit = 8;

// The dot area of the display and the four rings of its bezel around it.
constexpr int display_left = 104, display_top = 90, display_right = 624, display_bottom = 118;
constexpr int bezel = 4;

bool fail(soakcheck *s, const char *format, ...) {
  char text[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  s->failure = text;
  return false;
}

void mark(soakcheck *s, int x1, int y1, int x2, int y2, uint8_t k) {
  for (int y = y1 < 0 ? 0 : y1; y <= y2 && y < height; y++)
    for (int x = x1 < 0 ? 0 : x1; x <= x2 && x < width; x++) s->kind[y * width + x] = k;
}

int64_t stashvalue(const int16_t *wad) {
  int64_t v = 0;
  for (int i = 0; i < 5; i++) v += static_cast<int64_t>(wad[i]) * coinvalue[i];
  return v;
}

bool isready(const machine &m) { return m.md == mode_select && m.value == 0; }

// Whether the idle counter reaches the time-out on the pass after this state,
// before anything is dispatched: it counts while a selection waits unfinished,
// and after a Cancel while the machine is ready; never with money in or in
// operator mode.
bool timesout(const machine &m) {
  bool counts = (m.moneyin == 0 && m.md != mode_operator && !isready(m)) ||
                (m.cancelled == 1 && isready(m) && m.moneyin == 0);
  return counts && m.dly + 1 == idle_timeout;
}

// The milk and sugar that the last two digits of a hot drink's code take.
void recipe(int16_t r, int *milk, int *sugar) {
  struct row {
    int16_t r;
    int milk, sugar;
  };
  static const row rows[] = {{0, 1, 0}, {5, 1, 1}, {6, 1, 2}, {10, 0, 0}, {15, 0, 1}, {16, 0, 2}};
  *milk = *sugar = 0;
  for (const row &w : rows)
    if (w.r == r) *milk = w.milk, *sugar = w.sugar;
}

bool checkspans(soakcheck *s, int x1, int y1, int x2, int y2) {
  const uint8_t *now = plat::screen_indices();
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) {
      int at = y * width + x;
      uint8_t k = s->kind[at], c = now[at];
      bool good = k == redrawn || (k == fixed && c == s->startup[at]) ||
                  (k == grid && c == unlit) || (k == dot && (c == unlit || c == lit));
      if (!good)
        return fail(s, "pixel (%d, %d) is colour %d, %s", x, y, c,
                    k == fixed  ? "outside every part the machine redraws"
                    : k == grid ? "on the display's grid between the dots"
                                : "on a dot, neither lit nor unlit");
    }
  return true;
}

std::atomic<int64_t> passes_run{0};

void lookatbezel(void *context, unsigned) {
  auto *s = static_cast<soakcheck *>(context);
  if (s->failure.empty()) soakbezel(s);
}

}  // namespace

bool soakbegin(soakcheck *s, const machine &m) {
  s->figures = soakfigures{};
  s->failure.clear();
  s->start_value = stashvalue(m.wad);
  s->paying = false;
  s->price = 0;
  s->inserted = 0;
  const uint8_t *now = plat::screen_indices();
  s->startup.assign(now, now + width * height);
  s->kind.assign(width * height, fixed);
  for (int c = 1; c <= AmountOfButtons; c++) {
    const buttontype &b = m.buttons[c];
    mark(s, b.x1 - 2, b.y1 - 2, b.x2 + 2, b.y2 + 2, redrawn);
  }
  mark(s, 508, 148, 612, 198, redrawn);  // the exact-change light
  mark(s, 247, 142, 617, 398, redrawn);  // the menu board
  mark(s, 24, 148, 218, 402, redrawn);   // the cup window
  mark(s, display_left, display_top, display_right, display_bottom, grid);
  for (int col = 0; col < 130; col++)
    for (int row = 0; row < 7; row++) {
      int x = 105 + 4 * col, y = 91 + 4 * row;
      mark(s, x, y, x + 2, y + 2, dot);
    }
  s->fixedspans.clear();
  for (int at = 0; at < width * height;) {
    if (s->kind[at] != fixed) {
      at++;
      continue;
    }
    int end = at;
    while (end < width * height && s->kind[end] == fixed) end++;
    s->fixedspans.push_back(at);
    s->fixedspans.push_back(end);
    at = end;
  }
  s->seen_version = s->seen_bezel_version = plat::screen_version();
  // The fixed pixels are the start-up picture itself: only the display can
  // break its rule already.
  return checkspans(s, display_left, display_top, display_right, display_bottom);
}

bool soakscreen(soakcheck *s) {
  uint64_t v = plat::screen_version();
  if (v == s->seen_version) return true;
  s->seen_version = v;
  s->figures.screen_checks++;
  // The fixed pixels a run at a time, then the display.
  const uint8_t *now = plat::screen_indices();
  for (size_t i = 0; i < s->fixedspans.size(); i += 2) {
    int at = s->fixedspans[i], end = s->fixedspans[i + 1];
    if (std::memcmp(now + at, &s->startup[at], end - at) != 0)
      for (int p = at; p < end; p++)
        if (now[p] != s->startup[p])
          return checkspans(s, p % width, p / width, p % width, p / width);
  }
  return checkspans(s, display_left, display_top, display_right, display_bottom);
}

bool soakbezel(soakcheck *s) {
  uint64_t v = plat::screen_version();
  if (v == s->seen_bezel_version) return true;
  s->seen_bezel_version = v;
  int l = display_left - bezel, t = display_top - bezel;
  int r = display_right + bezel, b = display_bottom + bezel;
  return checkspans(s, l, t, r, display_top - 1) && checkspans(s, l, display_bottom + 1, r, b) &&
         checkspans(s, l, display_top, display_left - 1, display_bottom) &&
         checkspans(s, display_right - 5, display_top, r, display_bottom);
}

bool soakpass(soakcheck *s, const machine &before, const machine &after) {
  soakfigures &f = s->figures;
  f.passes++;

  bool dispatched =
      before.buttonflag != 0 && after.buttonflag == 0 && after.buttonreleased == after.buttonpushed;
  // Most passes only poll: nothing of the money, the stock or the mode moves.
  if (!dispatched && !timesout(before) && before.md == after.md && before.value == after.value &&
      before.credit == after.credit && before.moneyin == after.moneyin &&
      std::memcmp(before.wad, after.wad, sizeof before.wad) == 0 &&
      std::memcmp(before.values, after.values, sizeof before.values) == 0 &&
      std::memcmp(before.prices, after.prices, sizeof before.prices) == 0)
    return true;

  // The state the dispatch of this pass, if any, finds: after the time-out.
  machine at = before;
  if (timesout(before)) {
    f.timeouts++;
    at.md = mode_select;
    at.value = 0;
    at.cancelled = 0;
    if (s->paying) {
      if (s->inserted != 0) return fail(s, "the time-out ended a payment with money in");
      s->paying = false;
    }
  }
  int16_t b = dispatched ? after.buttonpushed : -1;
  if (dispatched) f.dispatches++;

  int16_t accepted[5] = {};
  bool vend = false, refund = false, coinaccepted = false;
  int32_t owedout = 0;  // what the customer must be paid in this pass
  if (dispatched && at.md == mode_paying) {
    if (!s->paying) return fail(s, "paying, but no selection was accepted");
    int16_t owed = static_cast<int16_t>(s->price - s->inserted);
    if (at.credit != owed)
      return fail(s, "credit is %d, but the price %d less %d paid leaves %d", at.credit, s->price,
                  s->inserted, owed);
    if (b >= button_coin0 && b < button_coin0 + 5) {
      int i = b - button_coin0;
      if (at.coins[i] != coinvalue[i])
        return fail(s, "coin button %d is worth %d, not %d", b, at.coins[i], coinvalue[i]);
      coinaccepted = exactchange(at.wad, at.credit, coinvalue[i]) != 0;
      if (coinaccepted) {
        accepted[i] = 1;
        s->inserted += coinvalue[i];
        f.accepted_pence += coinvalue[i];
        f.coins_accepted++;
      } else {
        f.coins_refused++;
      }
      owed = static_cast<int16_t>(s->price - s->inserted);
      if (owed <= 4) {
        vend = true;
        int32_t due = -owed;
        owedout = due >= 5 ? due - due % 5 : 0;
      }
    } else if (b == button_return && at.moneyin == 1) {
      refund = true;
      owedout = s->inserted;
    }
  }

  // Every coin that left the stash, and its value.
  int16_t pay[5];
  int32_t paid = 0;
  for (int i = 0; i < 5; i++) {
    pay[i] = static_cast<int16_t>(at.wad[i] + accepted[i] - after.wad[i]);
    if (pay[i] < 0)
      return fail(s, "the stash gained %d coin(s) of %dp that it was not given", -pay[i],
                  coinvalue[i]);
    paid += pay[i] * coinvalue[i];
    if (i < 4 && after.wad[i] < 0)
      return fail(s, "the stash holds %d coins of %dp", after.wad[i], coinvalue[i]);
  }
  int held5 = at.wad[4] + accepted[4];
  int phantom = pay[4] - (held5 <= 0 ? 0 : held5 < pay[4] ? held5 : pay[4]);
  f.phantom_5p += phantom;
  if (vend || refund) {
    if (paid != owedout)
      return fail(s, "%s paid out %dp, but %dp was owed (price %d, paid in %d)",
                  vend ? "the vend" : "the refund", paid, owedout, s->price, s->inserted);
    // A coin taken for a drink of an ordinary price was taken because its
    // change could be paid from the coins held.
    if (vend && coinaccepted && s->price >= 5 && phantom > 0)
      return fail(s, "the change test took a coin, then %d 5p coin(s) were owed", phantom);
  } else if (paid != 0) {
    return fail(s, "%dp was paid out with nothing owed", paid);
  }
  f.paid_pence += paid;
  if (stashvalue(after.wad) + f.paid_pence != s->start_value + f.accepted_pence)
    return fail(s, "the stash holds %lldp: %lldp at start-up, %lldp taken, %lldp paid out",
                static_cast<long long>(stashvalue(after.wad)),
                static_cast<long long>(s->start_value), static_cast<long long>(f.accepted_pence),
                static_cast<long long>(f.paid_pence));

  // What the settings may become.
  int16_t values[16], prices[5];
  std::memcpy(values, at.values, sizeof values);
  std::memcpy(prices, at.prices, sizeof prices);
  if (vend) {
    f.vends++;
    int16_t d = static_cast<int16_t>(at.value / 100);
    int16_t r = static_cast<int16_t>(at.value - 100 * static_cast<uint32_t>(d));
    if (d < 1 || d > 5) return fail(s, "a drink of code %u was served", at.value);
    values[8]--;
    values[10 + d]--;
    if (d < 4) {
      int milk, sugar;
      recipe(r, &milk, &sugar);
      values[9] = static_cast<int16_t>(values[9] - milk);
      values[10] = static_cast<int16_t>(values[10] - sugar);
    }
  }
  if (refund) f.refunds++;
  if (vend || refund) {
    s->paying = false;
    if (after.md != mode_select || after.value != 0 || after.moneyin != 0)
      return fail(s, "after the %s the machine is not ready", vend ? "vend" : "refund");
  }
  if (dispatched && at.md == mode_operator) {
    if (at.value != 0 && b == button_enter) {
      values[at.p] = static_cast<int16_t>(at.value & 0xFFFF);
      f.operator_entries++;
    } else if (at.value == 0 && (b == button_up || b == button_dn)) {
      values[0] = after.values[0];  // the clock's hour and minute, read again
      values[1] = after.values[1];
    } else if (at.value == 0 && b == button_enter && at.p == 7) {
      for (int k = 1; k <= 5; k++) prices[k - 1] = at.values[7 - k];
      f.exit_saves++;
    }
  }
  for (int i = 0; i < 16; i++)
    if (after.values[i] != values[i])
      return fail(s, "setting %d became %d; %d was due (code %d, mode %d)", i, after.values[i],
                  values[i], b, at.md);
  for (int i = 0; i < 5; i++)
    if (after.prices[i] != prices[i])
      return fail(s, "price %d became %d; %d was due", i, after.prices[i], prices[i]);

  // Into and out of the paying state.
  if (dispatched && at.md == mode_select && at.value != 0 && after.md == mode_paying) {
    int16_t d = static_cast<int16_t>(after.value / 100);
    if (d < 1 || d > 5) return fail(s, "code %u was accepted", after.value);
    if (after.credit != at.prices[d - 1] || after.moneyin != 0)
      return fail(s, "code %u is priced %d, not %d", after.value, after.credit, at.prices[d - 1]);
    s->paying = true;
    s->price = after.credit;
    s->inserted = 0;
  }
  if (after.md == mode_paying && !s->paying)
    return fail(s, "the machine takes coins for no accepted selection");
  if (after.md != mode_paying && s->paying) {
    if (s->inserted != 0 || at.moneyin != 0)
      return fail(s, "the payment ended with %dp in and neither a vend nor a refund", s->inserted);
    s->paying = false;
  }
  if (after.md < mode_select || after.md > mode_operator)
    return fail(s, "the mode is %d", after.md);
  if (after.md == mode_operator && (after.p < 0 || after.p > 15))
    return fail(s, "operator mode shows setting %d", after.p);
  return true;
}

int64_t soakpasses() { return passes_run.load(); }

soakresult soaksession(const std::string &script, int clock_seconds, uint32_t operator_code) {
  soakresult r;
  plat::button_spot spots[AmountOfButtons];
  buttonspots(spots);
  plat::config cfg;
  cfg.backend = plat::backend_kind::headless;
  cfg.script_text = script.c_str();
  cfg.clock_seconds = clock_seconds;
  cfg.spots = spots;
  cfg.nspots = AmountOfButtons;
  if (plat::start(cfg) != 0) {
    r.failure = "the script was refused";
    return r;
  }
  static machine m;  // large; one run at a time
  initmachine(&m, operator_code);
  if (!startmachine(&m)) {
    r.failure = "no mouse";
    plat::finish();
    return r;
  }
  static soakcheck s;
  bool good = soakbegin(&s, m);
  plat::watch_delays(lookatbezel, &s);
  while (good && m.QUIT == 0 && !plat::closed()) {
    machine before = m;
    int64_t start_us = plat::elapsed_us();
    int64_t paid = s.figures.paid_pence;
    runpass(&m);
    passes_run++;
    good = s.failure.empty() && soakpass(&s, before, m) && soakscreen(&s);
    int64_t took_us = plat::elapsed_us() - start_us;
    int64_t allowed_us = 300 * 1000000LL + (s.figures.paid_pence - paid) / 5 * 700000;
    if (good && took_us > allowed_us)
      good =
          fail(&s, "one pass took %lld ms of virtual time", static_cast<long long>(took_us / 1000));
  }
  plat::watch_delays(nullptr, nullptr);
  r.virtual_ms = plat::elapsed_us() / 1000;
  r.quit = m.QUIT != 0;
  r.figures = s.figures;
  r.ok = good;
  if (!good) r.failure = "at " + std::to_string(r.virtual_ms) + " ms: " + s.failure;
  plat::closegraph();
  plat::finish();
  return r;
}

}  // namespace testsupport
