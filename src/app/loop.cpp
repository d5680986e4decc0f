// The main loop's pass and the dispatch of button codes.
#include "app/loop.h"

#include "app/idle.h"
#include "app/operatormode.h"
#include "app/transaction.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t idle_timeout = 100000;

bool inside(const buttontype &b, int16_t x, int16_t y) {
  return b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2;
}

bool ready(const machine *m) { return m->md == mode_select && m->value == 0; }

// The idle counter: it runs while a selection waits unfinished, and after a
// Cancel while the machine is ready; it never runs with money in or in
// operator mode, so a time-out can never strand a customer's coins.
void countidle(machine *m) {
  if (m->moneyin == 0 && m->md != mode_operator && !ready(m))
    m->dly++;
  else if (m->cancelled == 1 && ready(m) && m->moneyin == 0)
    m->dly++;
  else
    m->dly = 0;
}

}  // namespace

void runpass(machine *m) {
  plat::pace();
  clockrefresh(m);

  m->mousey = mouse_read(m->mouse_flag);
  m->x = m->mousey.x_position;
  m->y = m->mousey.y_position;
  m->left = m->mousey.left_button;

  countidle(m);
  if (m->dly == idle_timeout) {
    timeoutmessage(m);
    m->md = mode_select;
    m->value = 0;
    m->cancelled = 0;
    m->dly = 0;
  }

  if (m->cupthere > 0) m->cupthere--;
  if (m->cupthere == 1) clearcup();

  if (m->left != 0 && m->buttonflag == 0) {
    m->buttonflag = 1;
    m->buttonpushed = 0;
    for (int16_t c = 1; c <= AmountOfButtons; c++) {
      if (inside(m->buttons[c], m->x, m->y)) {
        m->buttonpushed = c;
        highlightbutton(m->buttons[c]);
      }
    }
  }
  if (m->left == 0 && m->buttonflag != 0) {
    m->buttonflag = 0;
    m->buttonreleased = 0;
    if (m->buttonpushed != 0) drawbutton(m->buttons[m->buttonpushed]);
    for (int16_t c = 1; c <= AmountOfButtons; c++)
      if (inside(m->buttons[c], m->x, m->y)) m->buttonreleased = c;
    if (m->buttonreleased == m->buttonpushed) dispatch(m, m->buttonpushed);
  }
}

void dispatch(machine *m, int16_t b) {
  plat::trace_button(b);
  if (b == button_quit) m->QUIT = 1;
  if (b == button_on) {
    m->snd = 1;
    soundmessage(m->snd);
  }
  if (b == button_off) {
    m->snd = 0;
    soundmessage(m->snd);
  }
  if (ready(m))
    handleready(m, b);
  else if (m->md == mode_select)
    handleselecting(m, b);
  else if (m->md == mode_paying)
    handlepaying(m, b);
  else if (m->md == mode_operator && m->value == 0)
    handlebrowsing(m, b);
  else if (m->md == mode_operator)
    handleentering(m, b);
}
