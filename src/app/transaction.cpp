// The customer transaction: code entry, the checks and the price, coins,
// refund and vend.
#include "app/transaction.h"

#include <cstdio>

#include "app/operatormode.h"
#include "cup/serve.h"
#include "display/effects.h"
#include "drinks/drinks.h"
#include "input/button.h"
#include "money/money.h"
#include "panel/menu.h"
#include "panel/panel.h"

namespace {

// A digit typed as part of a drink code.
void digitkey(machine *m, int16_t b) {
  appenddigit(m, b);
  if (m->snd == 1) buttontone(m->n);
  if (m->value < 100000) {
    std::snprintf(m->text, sizeof m->text, "Your Selection: %li", static_cast<long>(m->value));
    matrixmessage(m->text);
  }
  m->dly = 0;
}

// The numbers that lead up to a longer code: the operator code's first three
// digits and the hidden code's first three and four digits. They wait for
// the next digit instead of being submitted.
bool leadsup(const machine *m, uint32_t value) {
  return value == m->operator_code / 10 || value == hidden_code / 100 || value == hidden_code / 10;
}

// The refusal of a submitted code, if any: shows its message and returns 1.
int16_t refuse(machine *m) {
  const int16_t *values = m->values;
  if (m->bevvyname[0] == '!') {
    matrixwipe("Try Another Number");
  } else if (m->bevvyname[0] == '~') {
    matrixwipe("Close Encounters");
  } else if (values[setting_cups] < 1) {
    matrixreveal("Sorry...No Cups");
  } else if (values[stockof(m->d)] < 1) {
    matrixreveal("Sorry...Sold Out");
  } else if (recipe(m->value).milk > 0 && values[setting_milk] < 1) {
    matrixreveal("Sorry...No Milk");
  } else if (recipe(m->value).sugar > 0 && values[setting_sugar] < 1) {
    matrixreveal("Sorry...No Sugar");
  } else {
    return 0;
  }
  return 1;
}

void showowed(machine *m, void (*effect)(const char *)) {
  std::snprintf(m->text, sizeof m->text, m->bevvyname, m->credit / 100.0);
  effect(m->text);
}

void showchange(machine *m) { matrixreveal(formatchange(m->text, m->credit)); }

void submit(machine *m) {
  plat::delay(200);
  if (m->value == m->operator_code) {
    enteroperatormode(m);
    return;
  }
  m->md = mode_paying;
  m->bevvyname = getdrink(m->value);
  m->d = static_cast<int16_t>(drinktype(m->value));
  m->e = refuse(m);
  if (m->e == 1) {
    plat::delay(1000);
    backtoready(m);
    showready(matrixreveal);
    return;
  }
  m->credit = m->prices[m->d - 1];
  drawchangelight(exactchange(m->wad, m->credit, 100));
  showowed(m, matrixwipe);
  m->dly = 0;
  if (m->credit == 0) {
    plat::delay(1000);
    showready(matrixreveal);
    backtoready(m);
  }
}

// What the served drink took from the stock: its own portion, a cup, and
// the milk and sugar of its recipe.
void takestock(machine *m) {
  int16_t *values = m->values;
  extras x = recipe(m->value);
  values[stockof(m->d)]--;
  values[setting_cups]--;
  values[setting_milk] = static_cast<int16_t>(values[setting_milk] - x.milk);
  values[setting_sugar] = static_cast<int16_t>(values[setting_sugar] - x.sugar);
}

void vend(machine *m) {
  showchange(m);
  plat::delay(500);
  givechange(m->wad, m->credit, m->snd);
  plat::delay(500);
  servedrink(static_cast<int16_t>(m->value), m->snd);
  takestock(m);
  plat::delay(1000);
  showready(matrixmessage);
  menu(m->values);
  m->cupthere = 10000;
  backtoready(m);
  m->moneyin = 0;
  drawchangelight(1);
}

void refund(machine *m) {
  m->credit = static_cast<int16_t>(m->credit - m->prices[m->d - 1]);
  showchange(m);
  plat::delay(500);
  givechange(m->wad, m->credit, m->snd);
  matrixreveal("Coins Returned");
  plat::delay(1000);
  showready(matrixmessage);
  backtoready(m);
  m->moneyin = 0;
  drawchangelight(1);
}

void insertcoin(machine *m, int16_t b) {
  int i = b - button_coin0;
  m->moneyin = 1;
  if (exactchange(m->wad, m->credit, m->coins[i]) != 0) {
    m->credit = static_cast<int16_t>(m->credit - m->coins[i]);
    m->wad[i]++;
  } else {
    buttontone(0);
  }
  if (m->credit <= 4)
    vend(m);
  else
    showowed(m, matrixmessage);
}

}  // namespace

void handleready(machine *m, int16_t b) {
  if (isdigitkey(b)) {
    digitkey(m, b);
  } else if (iscoin(b)) {
    matrixreveal("Please Make Selection");
    plat::delay(1000);
    showready(matrixreveal);
  } else if (b == button_change) {
    displaychange(m->wad);
  }
}

void handleselecting(machine *m, int16_t b) {
  if (isdigitkey(b)) digitkey(m, b);
  if (b == button_cancel) {
    backtoready(m);
    m->cancelled = 1;
    matrixmessage("Your Selection:");
    m->dly = 0;
  }
  if (b == button_enter || (m->value > 99 && !leadsup(m, m->value))) {
    submit(m);
    return;
  }
  if (iscoin(b)) buttontone(0);
}

void handlepaying(machine *m, int16_t b) {
  if (b == button_cancel && m->moneyin == 0) {
    backtoready(m);
    matrixmessage("Your Selection:");
    m->dly = 0;
  } else if (b == button_return && m->moneyin == 1) {
    refund(m);
  } else if (iscoin(b)) {
    insertcoin(m, b);
  }
}
