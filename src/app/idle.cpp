// What the machine shows by itself between customers.
#include "app/idle.h"

#include "cup/cupwindow.h"
#include "display/effects.h"
#include "panel/panel.h"

// The minute is recorded only when it is shown, so a change during a selection appears on the
// first pass back in the ready state.
void clockrefresh(machine *m) {
  plat::gettime(&m->now);
  if (m->now.ti_min != m->minutes && stateof(m) == state_ready) {
    m->minutes = m->now.ti_min;
    formatready(m->text, &m->now);
    matrixmessage(m->text);
  }
}

void timeoutmessage(machine *m) {
  plat::gettime(&m->now);
  // Recording the minute here keeps clockrefresh() from drawing the same message again on the next
  // pass.
  m->minutes = m->now.ti_min;
  formatready(m->text, &m->now);
  matrixreveal(m->text);
}

void soundmessage(int16_t snd) { matrixreveal(snd ? "Sound On" : "Sound Off"); }

void clearcup() { drawcupwindow(); }
