// The pass-by-pass watch of a long run: the money, the stock, the machine's
// state, the picture and the loop's progress, one check for each.
#include "support/soakcheck.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/loop.h"
#include "cup/cupwindow.h"
#include "display/matrix.h"
#include "drinks/drinks.h"
#include "money/money.h"
#include "panel/menu.h"
#include "panel/panel.h"
#include "platform/platform.h"
#include "platform/testhooks.h"
#include "support/headless.h"

namespace testsupport {

namespace {

constexpr int width = plat::screen_width;
constexpr int height = plat::screen_height;

// What may happen to a pixel after start-up.
enum : uint8_t {
  fixed,    // never changes
  grid,     // the display's unlit grid between the dots: always colour 7
  dot,      // a dot of one of the display's columns: unlit 7 or lit 8
  redrawn,  // a part the machine redraws: buttons, light, menu board, cup window
};
constexpr int unlit = 7, lit = 8;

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
  for (int i = 0; i < coinkinds; i++) v += static_cast<int64_t>(wad[i]) * coinvalues[i];
  return v;
}

// Whether the idle counter times out at the start of the pass after m.
bool timesout(const machine &m) { return idlecounts(&m) && m.dly + 1 == idle_timeout; }

// Whether the pass from before to after released the button it pressed, and
// so dispatched its code.
bool dispatches(const machine &before, const machine &after) {
  return before.buttonflag != 0 && after.buttonflag == 0 &&
         after.buttonreleased == after.buttonpushed;
}

// Most passes only poll: nothing of the money, the stock or the state moves.
bool onlypolled(const machine &a, const machine &z) {
  return !dispatches(a, z) && a.md == z.md && a.value == z.value && a.credit == z.credit &&
         a.moneyin == z.moneyin && std::memcmp(a.wad, z.wad, sizeof a.wad) == 0 &&
         std::memcmp(a.values, z.values, sizeof a.values) == 0 &&
         std::memcmp(a.prices, z.prices, sizeof a.prices) == 0 && !timesout(a);
}

// One pass that did more than poll, as the checks see it.
struct pass {
  const machine &before, &after;
  bool timedout;    // the idle counter timed out at the start of the pass
  machine at;       // the state the dispatch found: before, after the time-out
  bool dispatched;  // a release on the button pressed dispatched its code
  int16_t b;        // that code; -1 for none
};

pass lookat(const machine &before, const machine &after) {
  pass p{before, after, timesout(before), before, dispatches(before, after), -1};
  if (p.timedout) {
    backtoready(&p.at);
    p.at.cancelled = 0;
  }
  if (p.dispatched) p.b = after.buttonpushed;
  return p;
}

// What the customer's payment came to in this pass.
struct outcome {
  int16_t accepted[coinkinds] = {};  // the coin taken, if any
  bool coinaccepted = false;
  bool vend = false, refund = false;
  int32_t owedout = 0;  // what the customer must be paid back
};

// The time-out gives up a selection, never a payment with money in.
bool timeoutright(soakcheck *s, const pass &p) {
  if (!p.timedout) return true;
  s->figures.timeouts++;
  if (s->paying) {
    if (s->inserted != 0) return fail(s, "the time-out ended a payment with money in");
    s->paying = false;
  }
  return true;
}

// The customer owes the price less what was paid; a coin is taken only when
// the change test passes it; the coin that brings the amount owed below 5p
// vends and is owed the change (in whole 5p), Return is owed all that was paid.
bool paymentright(soakcheck *s, const pass &p, outcome *o) {
  if (!p.dispatched || stateof(&p.at) != state_paying) return true;
  soakfigures &f = s->figures;
  if (!s->paying) return fail(s, "paying, but no selection was accepted");
  int16_t owed = static_cast<int16_t>(s->price - s->inserted);
  if (p.at.credit != owed)
    return fail(s, "credit is %d, but the price %d less %d paid leaves %d", p.at.credit, s->price,
                s->inserted, owed);
  if (iscoin(p.b)) {
    int i = p.b - button_coin0;
    if (p.at.coins[i] != coinvalues[i])
      return fail(s, "coin button %d is worth %d, not %d", p.b, p.at.coins[i], coinvalues[i]);
    o->coinaccepted = exactchange(p.at.wad, p.at.credit, coinvalues[i]) != 0;
    if (o->coinaccepted) {
      o->accepted[i] = 1;
      s->inserted += coinvalues[i];
      f.accepted_pence += coinvalues[i];
      f.coins_accepted++;
    } else {
      f.coins_refused++;
    }
    owed = static_cast<int16_t>(s->price - s->inserted);
    if (owed <= 4) {
      o->vend = true;
      int32_t due = -owed;
      o->owedout = due >= 5 ? due - due % 5 : 0;
    }
  } else if (p.b == button_return && p.at.moneyin == 1) {
    o->refund = true;
    o->owedout = s->inserted;
  }
  return true;
}

// Coins leave the stash only for a vend or a refund, exactly what is owed,
// and never a 5p coin it does not hold after the change test passed a coin;
// the stash and all paid out always make the starting stash and every coin
// taken.
bool stashright(soakcheck *s, const pass &p, const outcome &o) {
  soakfigures &f = s->figures;
  const int16_t *held = p.at.wad, *left = p.after.wad;
  int16_t pay[coinkinds];
  int32_t paid = 0;
  for (int i = 0; i < coinkinds; i++) {
    pay[i] = static_cast<int16_t>(held[i] + o.accepted[i] - left[i]);
    if (pay[i] < 0)
      return fail(s, "the stash gained %d coin(s) of %dp that it was not given", -pay[i],
                  coinvalues[i]);
    paid += pay[i] * coinvalues[i];
    if (i < coinkinds - 1 && left[i] < 0)
      return fail(s, "the stash holds %d coins of %dp", left[i], coinvalues[i]);
  }
  int five = coinkinds - 1;
  int held5 = held[five] + o.accepted[five];
  int phantom = pay[five] - (held5 <= 0 ? 0 : held5 < pay[five] ? held5 : pay[five]);
  f.phantom_5p += phantom;
  if (o.vend || o.refund) {
    if (paid != o.owedout)
      return fail(s, "%s paid out %dp, but %dp was owed (price %d, paid in %d)",
                  o.vend ? "the vend" : "the refund", paid, o.owedout, s->price, s->inserted);
    // A coin taken for a drink of an ordinary price was taken because its
    // change could be paid from the coins held.
    if (o.vend && o.coinaccepted && s->price >= 5 && phantom > 0)
      return fail(s, "the change test took a coin, then %d 5p coin(s) were owed", phantom);
  } else if (paid != 0) {
    return fail(s, "%dp was paid out with nothing owed", paid);
  }
  f.paid_pence += paid;
  if (stashvalue(left) + f.paid_pence != s->start_value + f.accepted_pence)
    return fail(s, "the stash holds %lldp: %lldp at start-up, %lldp taken, %lldp paid out",
                static_cast<long long>(stashvalue(left)), static_cast<long long>(s->start_value),
                static_cast<long long>(f.accepted_pence), static_cast<long long>(f.paid_pence));
  return true;
}

// The settings and the prices move only by a vend (a cup, the drink's own
// portion and its recipe's milk and sugar), an operator's entry, the clock
// read again on the way to its entries, or Exit+Save.
bool stockright(soakcheck *s, const pass &p, const outcome &o) {
  soakfigures &f = s->figures;
  const machine &at = p.at, &after = p.after;
  machine due = at;
  if (o.vend) {
    f.vends++;
    int16_t d = static_cast<int16_t>(drinktype(at.value));
    if (d < 1 || d > drinktypes) return fail(s, "a drink of code %u was served", at.value);
    extras x = recipe(at.value);
    due.values[setting_cups]--;
    due.values[stockof(d)]--;
    due.values[setting_milk] = static_cast<int16_t>(due.values[setting_milk] - x.milk);
    due.values[setting_sugar] = static_cast<int16_t>(due.values[setting_sugar] - x.sugar);
  }
  if (o.refund) f.refunds++;
  machinestate state = stateof(&at);
  if (p.dispatched && state == state_entering && p.b == button_enter) {
    due.values[at.p] = static_cast<int16_t>(at.value & 0xFFFF);
    f.operator_entries++;
  } else if (p.dispatched && state == state_browsing && (p.b == button_up || p.b == button_dn)) {
    due.values[setting_hours] = after.values[setting_hours];
    due.values[setting_minutes] = after.values[setting_minutes];
  } else if (p.dispatched && state == state_browsing && p.b == button_enter &&
             at.p == setting_exitsave) {
    applyprices(&due);
    f.exit_saves++;
  }
  for (int i = 0; i < valuecount; i++)
    if (after.values[i] != due.values[i])
      return fail(s, "setting %d became %d; %d was due (code %d, mode %d)", i, after.values[i],
                  due.values[i], p.b, at.md);
  for (int i = 0; i < drinktypes; i++)
    if (after.prices[i] != due.prices[i])
      return fail(s, "price %d became %d; %d was due", i, after.prices[i], due.prices[i]);
  return true;
}

// The machine is ready after every vend and refund; it takes coins only for
// a selection it has accepted and priced, and a payment with money in ends
// only by a vend or a refund; its mode and the setting on show are ones it has.
bool stateright(soakcheck *s, const pass &p, const outcome &o) {
  const machine &at = p.at, &after = p.after;
  if (o.vend || o.refund) {
    s->paying = false;
    if (stateof(&after) != state_ready || after.moneyin != 0)
      return fail(s, "after the %s the machine is not ready", o.vend ? "vend" : "refund");
  }
  if (p.dispatched && stateof(&at) == state_selecting && stateof(&after) == state_paying) {
    int16_t d = static_cast<int16_t>(drinktype(after.value));
    if (d < 1 || d > drinktypes) return fail(s, "code %u was accepted", after.value);
    if (after.credit != at.prices[d - 1] || after.moneyin != 0)
      return fail(s, "code %u is priced %d, not %d", after.value, after.credit, at.prices[d - 1]);
    s->paying = true;
    s->price = after.credit;
    s->inserted = 0;
  }
  bool paying = after.md == mode_paying;
  if (paying && !s->paying) return fail(s, "the machine takes coins for no accepted selection");
  if (!paying && s->paying) {
    if (s->inserted != 0 || at.moneyin != 0)
      return fail(s, "the payment ended with %dp in and neither a vend nor a refund", s->inserted);
    s->paying = false;
  }
  if (after.md < mode_select || after.md > mode_operator)
    return fail(s, "the mode is %d", after.md);
  if (after.md == mode_operator && (after.p < 0 || after.p >= valuecount))
    return fail(s, "operator mode shows setting %d", after.p);
  return true;
}

// The loop keeps passing: a pass takes at most five virtual minutes, and
// 700 ms more for every 5p it pays out.
bool passtimeright(soakcheck *s, int64_t took_us, int64_t paid_pence) {
  int64_t allowed_us = 300 * 1000000LL + paid_pence / 5 * 700000;
  if (took_us <= allowed_us) return true;
  return fail(s, "one pass took %lld ms of virtual time", static_cast<long long>(took_us / 1000));
}

// Nothing is drawn outside the parts the machine redraws, and the display
// shows only lit and unlit dots of its columns on its unlit grid: every
// pixel of the rectangle is as its kind allows.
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
  mark(s, changelight_left, changelight_top, changelight_right, changelight_bottom, redrawn);
  mark(s, menuboard_left, menuboard_top, menuboard_right, menuboard_bottom, redrawn);
  mark(s, cupwindow_left, cupwindow_top, cupwindow_right, cupwindow_bottom, redrawn);
  mark(s, matrix_left, matrix_top, matrix_right, matrix_bottom, grid);
  for (int col = 1; col <= matrix_columns; col++)
    for (int row = 0; row < matrix_rows; row++) {
      int x = matrixdotx(col), y = matrixdoty(row);
      mark(s, x, y, x + matrix_dotsize - 1, y + matrix_dotsize - 1, dot);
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
  return checkspans(s, matrix_left, matrix_top, matrix_right, matrix_bottom);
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
  return checkspans(s, matrix_left, matrix_top, matrix_right, matrix_bottom);
}

bool soakbezel(soakcheck *s) {
  uint64_t v = plat::screen_version();
  if (v == s->seen_bezel_version) return true;
  s->seen_bezel_version = v;
  int l = matrix_left - bezel_rings, t = matrix_top - bezel_rings;
  int r = matrix_right + bezel_rings, b = matrix_bottom + bezel_rings;
  return checkspans(s, l, t, r, matrix_top - 1) && checkspans(s, l, matrix_bottom + 1, r, b) &&
         checkspans(s, l, matrix_top, matrix_left - 1, matrix_bottom) &&
         checkspans(s, matrix_right - 5, matrix_top, r, matrix_bottom);
}

bool soakpass(soakcheck *s, const machine &before, const machine &after) {
  s->figures.passes++;
  if (onlypolled(before, after)) return true;
  pass p = lookat(before, after);
  if (p.dispatched) s->figures.dispatches++;
  outcome o;
  return timeoutright(s, p) && paymentright(s, p, &o) && stashright(s, p, o) &&
         stockright(s, p, o) && stateright(s, p, o);
}

int64_t soakpasses() { return passes_run.load(); }

soakresult soaksession(const std::string &script, int clock_seconds, uint32_t operator_code) {
  soakresult r;
  if (start_headless({.script_text = script.c_str(), .clock_seconds = clock_seconds}) != 0) {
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
    good = s.failure.empty() && soakpass(&s, before, m) && soakscreen(&s) &&
           passtimeright(&s, plat::elapsed_us() - start_us, s.figures.paid_pence - paid);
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
