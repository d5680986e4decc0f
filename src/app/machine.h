// The machine's whole state: owned by main for the run and passed by address
// to the routines of the loop, the transaction and operator mode.
#pragma once

#include <cstdint>

#include "drinks/drinks.h"
#include "drinks/settings.h"
#include "input/button.h"
#include "input/mouse.h"
#include "money/money.h"
#include "platform/platform.h"

// The number of buttons in the table; codes run 1 to AmountOfButtons.
constexpr int16_t AmountOfButtons = 24;

// Button codes, the index of each button in the table.
enum : int16_t {
  button_return = 1,
  button_cancel = 2,
  button_quit = 3,
  button_digit0 = 4,  // digits 0..9 are codes 4..13
  button_enter = 14,
  button_on = 15,
  button_off = 16,
  button_coin0 = 17,  // the coins 100p..5p are codes 17..21
  button_up = 22,
  button_dn = 23,
  button_change = 24,
};

// Whether button code b is one of the ten digit keys, or one of the five coins.
inline bool isdigitkey(int16_t b) { return b >= button_digit0 && b <= button_digit0 + 9; }
inline bool iscoin(int16_t b) { return b >= button_coin0 && b < button_coin0 + coinkinds; }

// Machine modes (md).
enum : int16_t { mode_select = 0, mode_paying = 1, mode_operator = 2 };

// Everything the machine keeps between passes.
struct machine {
  // state of the transaction and the loop
  int16_t md;             // mode: no selection accepted yet, paying, or operator mode
  uint32_t value;         // the digits typed so far: a drink code, or an operator's setting
  int16_t credit;         // pence still owed for the accepted selection; below 0, change due
  int16_t moneyin;        // 1 once a coin button has been pushed for this selection
  int16_t cancelled;      // 1 after a Cancel while typing, until the next time-out
  uint32_t dly;           // the idle counter, in loop passes
  int16_t minutes;        // the clock's minute that the ready message last showed
  int16_t cupthere;       // passes left until the served cup is cleared away
  int16_t snd;            // 1 while key tones and the pouring sound are on
  int16_t QUIT;           // 1 once QUIT!! is pushed: the loop ends
  int16_t d;              // drink type of the submitted code, 1 tea ... 5 lemon
  const char *bevvyname;  // the catalogue's text for the submitted code
  int16_t p;              // the operator setting on show, an index of values
  int16_t n;              // the digit of the last digit key
  int16_t e;              // 1 while the submitted code is refused
  char text[32];          // the message being shown; 24 characters at most, room for any number
  struct plat::time now;  // the last reading of the clock
  int32_t t;              // the date and time in seconds, while operator mode sets the clock

  // tables
  int16_t values[valuecount];               // the operator's settings: clock, prices, stock levels
  const char *options[valuecount];          // the format each setting is shown with
  int16_t prices[drinktypes];               // what each drink type costs, in pence, tea first
  int16_t coins[coinkinds];                 // what each coin button is worth, in pence
  int16_t wad[coinkinds];                   // the coins in the stash, counted per coin
  buttontype buttons[AmountOfButtons + 1];  // every button's face, by button code

  // the mouse and the buttons, used by the loop alone
  int16_t mouse_flag;      // whether a mouse driver answered at start-up
  mouse mousey;            // the last reading of the mouse
  int16_t x, y;            // the pointer, from the last reading
  uint8_t left;            // 1 while the left button is down, from the last reading
  int16_t buttonflag;      // 1 from the pass that saw the left button go down until it comes up
  int16_t buttonpushed;    // the button under the pointer when the left button went down
  int16_t buttonreleased;  // the button under the pointer when it came up

  // the operator code, a setting of the installation
  uint32_t operator_code;
};

// The states of the machine, which choose the handler of a button code.
enum machinestate {
  state_ready,      // nothing typed, no selection
  state_selecting,  // a drink code half typed
  state_paying,     // a selection accepted and priced, waiting for coins
  state_browsing,   // operator mode, a setting on show
  state_entering,   // operator mode, a new value being typed
};
// The state the machine is in now.
inline machinestate stateof(const machine *m) {
  if (m->md == mode_select) return m->value == 0 ? state_ready : state_selecting;
  if (m->md == mode_paying) return state_paying;
  return m->value == 0 ? state_browsing : state_entering;
}

// Digit key b typed: n is its digit, and value gains it as its last digit.
void appenddigit(machine *m, int16_t b);
// Back to the ready state: no selection, nothing typed.
void backtoready(machine *m);
// The operator's price settings become the prices customers pay (Exit+Save).
void applyprices(machine *m);

// The button table: label and face of every button, index = button code.
struct buttonlayout {
  const char *label;
  int16_t x1, y1, x2, y2;
};
extern const buttonlayout buttonlayouts[AmountOfButtons + 1];

// Start-up step 1: every variable and table at its initial value.
void initmachine(machine *m, uint32_t operator_code);
