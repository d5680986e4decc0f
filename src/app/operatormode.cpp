// Operator mode: the sixteen settings, shown one at a time.
#include "app/operatormode.h"

#include <cstdio>

#include "display/effects.h"
#include "panel/menu.h"
#include "panel/panel.h"

namespace {

// The low 16 bits of what has been typed, read as a signed number.
int16_t typed(const machine *m) { return static_cast<int16_t>(m->value & 0xFFFF); }

void showentry(machine *m, int16_t number, void (*effect)(const char *)) {
  std::snprintf(m->text, sizeof m->text, m->options[m->p], number);
  effect(m->text);
}

void typedigit(machine *m, int16_t b) {
  appenddigit(m, b);
  showentry(m, typed(m), matrixmessage);
}

// Moves the clock by the difference between the typed number and the hour
// (or minute) it shows now, keeping everything else; wraps as 32-bit
// seconds do.
void setclock(machine *m, uint32_t unit) {
  plat::gettime(&m->now);
  uint8_t shown = unit == 3600 ? m->now.ti_hour : m->now.ti_min;
  m->t = plat::time(nullptr);
  uint32_t moved = static_cast<uint32_t>(m->t) + (m->value - shown) * unit;
  m->t = static_cast<int32_t>(moved);
  plat::stime(&m->t);
}

void exitandsave(machine *m) {
  backtoready(m);
  applyprices(m);
  menu(m->values);
  matrixmessage("Changes Saved");
  plat::delay(1000);
  showready(matrixreveal);
}

}  // namespace

void enteroperatormode(machine *m) {
  m->md = mode_operator;
  m->value = 0;
  matrixscroll("Operator Mode");
  plat::delay(1000);
  m->p = setting_exitsave;
  matrixmessage(m->options[setting_exitsave]);
}

void handlebrowsing(machine *m, int16_t b) {
  if (b == button_up) {
    m->p--;
    plat::gettime(&m->now);
    if (m->p == setting_hours) m->values[setting_hours] = m->now.ti_hour;
    if (m->p == setting_minutes) m->values[setting_minutes] = m->now.ti_min;
    if (m->p < 0) m->p = setting_exitsave;
    showentry(m, m->values[m->p], matrixmessage);
  } else if (b == button_dn) {
    m->p++;
    plat::gettime(&m->now);
    if (m->p == setting_minutes) m->values[setting_minutes] = m->now.ti_min;
    if (m->p >= valuecount) m->p = setting_exitsave;
    showentry(m, m->values[m->p], matrixmessage);
  } else if (b == button_enter && m->p == setting_exitsave) {
    exitandsave(m);
  } else if (isdigitkey(b) && m->p != setting_exitsave) {
    typedigit(m, b);
  }
}

void handleentering(machine *m, int16_t b) {
  if (isdigitkey(b)) {
    typedigit(m, b);
  } else if (b == button_enter) {
    if (m->p == setting_hours)
      setclock(m, 3600);
    else if (m->p == setting_minutes)
      setclock(m, 60);
    m->values[m->p] = typed(m);
    m->value = 0;
    showentry(m, m->values[m->p], matrixreveal);
  } else if (b == button_cancel) {
    m->value = 0;
    showentry(m, m->values[m->p], matrixreveal);
  }
}
