// The main loop's pass, the idle counter and the dispatch of button codes.
#include "app/loop.h"

#include <algorithm>

#include "app/idle.h"
#include "app/operatormode.h"
#include "app/transaction.h"
#include "platform/platform.h"

namespace {

// The comparisons are strict, so a button's border is outside it: Return, from 160 to 210, answers
// at x 161 to 209.
bool inside(const buttontype &b, int16_t x, int16_t y) {
  return b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2;
}

// The handler of each state, in the order of machinestate.
void (*const handlers[])(machine *, int16_t) = {handleready, handleselecting, handlepaying,
                                                handlebrowsing, handleentering};
// Stops the build when a state is added at the end without a handler, which dispatch() would
// otherwise look up past the table.
static_assert(sizeof handlers / sizeof handlers[0] == state_entering + 1);

}  // namespace

bool idlecounts(const machine *m) {
  switch (stateof(m)) {
    case state_selecting:
    case state_paying:
      return m->moneyin == 0;
    case state_ready:
      return m->moneyin == 0 && m->cancelled == 1;
    case state_browsing:
    case state_entering:
      break;
  }
  return false;
}

namespace {

// The passes to come in which neither count runs out, so that nothing but
// the mouse or the clock can make them act.
uint32_t quietpasses(const machine *m) {
  // The largest value means no limit from either count. With dly at 99,990 the answer is 9: those
  // passes reach 99,999 and the tenth times out.
  uint32_t quiet = UINT32_MAX;
  if (idlecounts(m)) quiet = idle_timeout - m->dly - 1;
  // A count of 5 falls to 4, 3 and 2 in three quiet passes; the fourth reaches 1 and clears the
  // cup.
  if (m->cupthere > 1) quiet = std::min(quiet, static_cast<uint32_t>(m->cupthere - 2));
  return quiet;
}

}  // namespace

void runpass(machine *m) {
  plat::pace();
  clockrefresh(m);

  m->mousey = mouse_read(m->mouse_flag);
  m->x = m->mousey.x_position;
  m->y = m->mousey.y_position;
  m->left = m->mousey.left_button;

  m->dly = idlecounts(m) ? m->dly + 1 : 0;
  if (m->dly == idle_timeout) {
    timeoutmessage(m);
    backtoready(m);
    // Clearing this stops the count in the ready state, so the time-out message is not revealed
    // again until another Cancel.
    m->cancelled = 0;
    m->dly = 0;
  }

  if (m->cupthere > 0) m->cupthere--;
  // The cup is cleared at 1, not 0: the count rests at 0, and a test for that would clear the
  // window on each pass.
  if (m->cupthere == 1) clearcup();

  // buttonflag turns the level of the mouse button into one event, so holding it down neither
  // repeats the press nor moves it to another button.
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
    // A release on a different button does nothing. Pressing and releasing outside all buttons
    // gives 0 on both sides, so code 0 goes to dispatch() too.
    if (m->buttonreleased == m->buttonpushed) dispatch(m, m->buttonpushed);
  }
  plat::idle_passes(quietpasses(m));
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
  // The state's handler also receives QUIT!!, On and Off, after their own effects.
  handlers[stateof(m)](m, b);
}
