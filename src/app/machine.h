// The machine's whole state: owned by main for the run and passed by address
// to the routines of the loop, the transaction and operator mode.
#pragma once

#include <cstdint>

#include "input/button.h"
#include "input/mouse.h"
#include "platform/platform.h"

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
inline bool iscoin(int16_t b) { return b >= button_coin0 && b <= button_coin0 + 4; }

// Machine modes (md).
enum : int16_t { mode_select = 0, mode_paying = 1, mode_operator = 2 };

struct machine {
  // state of the transaction and the loop
  int16_t md;
  uint32_t value;
  int16_t credit;
  int16_t moneyin;
  int16_t cancelled;
  uint32_t dly;
  int16_t minutes;
  int16_t cupthere;
  int16_t snd;
  int16_t QUIT;
  int16_t d;
  const char *bevvyname;
  int16_t p;
  int16_t n;
  int16_t e;
  char text[32];  // the longest message is 24 characters; room for any number
  struct plat::time now;
  int32_t t;

  // tables
  int16_t values[16];
  const char *options[16];
  int16_t prices[5];
  int16_t coins[5];
  int16_t wad[5];
  buttontype buttons[AmountOfButtons + 1];

  // the mouse and the buttons, used by the loop alone
  int16_t mouse_flag;
  mouse mousey;
  int16_t x, y;
  uint8_t left;
  int16_t buttonflag;
  int16_t buttonpushed;
  int16_t buttonreleased;

  // the operator code, a setting of the installation
  uint32_t operator_code;
};

// The button table: label and face of every button, index = button code.
struct buttonlayout {
  const char *label;
  int16_t x1, y1, x2, y2;
};
extern const buttonlayout buttonlayouts[AmountOfButtons + 1];

// Start-up step 1: every variable and table at its initial value.
void initmachine(machine *m, uint32_t operator_code);
