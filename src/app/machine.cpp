// The machine's tables, the initial state of a run, and its states by name.
#include "app/machine.h"

#include <cstring>

// Entry 0 is a filler that makes the index equal the button code, so the order must follow the
// enum: digit 7 is code 11 and stands at index 11. One label is split into two literals because
// the 1 would otherwise be read as part of the hex escape.
const buttonlayout buttonlayouts[AmountOfButtons + 1] = {
    {" ", 0, 0, 0, 0},
    {"Return", 160, 10, 210, 75},
    {"Cancel", 100, 10, 150, 75},
    {"QUIT!!", 530, 420, 630, 470},
    {"0", 10, 100, 30, 120},
    {"1", 10, 10, 30, 30},
    {"2", 40, 10, 60, 30},
    {"3", 70, 10, 90, 30},
    {"4", 10, 40, 30, 60},
    {"5", 40, 40, 60, 60},
    {"6", 70, 40, 90, 60},
    {"7", 10, 70, 30, 90},
    {"8", 40, 70, 60, 90},
    {"9", 70, 70, 90, 90},
    {"Enter", 40, 100, 90, 120},
    {"On", 400, 420, 450, 450},
    {"Off", 455, 420, 505, 450},
    {"\x9C"
     "1",
     220, 10, 270, 75},
    {"50p", 280, 10, 330, 75},
    {"20p", 340, 10, 390, 75},
    {"10p", 400, 10, 450, 75},
    {"5p", 460, 10, 510, 75},
    {"Up", 520, 10, 570, 75},
    {"Dn", 580, 10, 630, 75},
    {"Change", 340, 420, 395, 450},
};

namespace {

// The position here is the setting's index in initial_values and in the setting_ constants too, so
// a change of order has to be made in all of them.
const char *const initial_options[valuecount] = {
    "Time Hours: %02d", "Time Mins: %02d",   "Lemon Price: %ip", "Orange Price: %ip",
    "Choc Price: %ip",  "Coffee Price: %ip", "Tea Price: %ip",   "Exit+Save",
    "Cups Left: %i",    "Milk Left: %i",     "Sugar Left: %i",   "Tea Left: %i",
    "Coffee Left: %i",  "Choc Left: %i",     "Orange Left: %i",  "Lemon Left: %i"};
const int16_t initial_values[valuecount] = {0,  0,  40, 40, 35, 30, 25, 0,
                                            10, 10, 10, 10, 10, 10, 10, 10};
const int16_t initial_wad[coinkinds] = {0, 2, 3, 5, 6};

}  // namespace

void initmachine(machine *m, uint32_t operator_code) {
  // Zeroing already gives the ready state, since mode_select and an empty value are both 0. The
  // button faces stay zero here and must be filled before the loop uses them.
  std::memset(m, 0, sizeof *m);
  m->snd = 1;
  m->operator_code = operator_code;
  std::memcpy(m->options, initial_options, sizeof m->options);
  std::memcpy(m->values, initial_values, sizeof m->values);
  std::memcpy(m->coins, coinvalues, sizeof m->coins);
  std::memcpy(m->wad, initial_wad, sizeof m->wad);
  // Has to come after values is copied, as it reads the prices from there.
  applyprices(m);  // customers start paying the prices the settings start with
}

void appenddigit(machine *m, int16_t b) {
  // Code 11 less 4 is digit 7, which turns a value of 60 into 607.
  m->n = static_cast<int16_t>(b - button_digit0);
  m->value = m->value * 10 + static_cast<uint32_t>(m->n);
}

void backtoready(machine *m) {
  // stateof() needs both fields reset to answer state_ready. Money, credit and the Cancel flag are
  // left as they are.
  m->md = mode_select;
  m->value = 0;
}

void applyprices(machine *m) {
  // Drink types count from 1 and the price table from 0, hence the d - 1.
  for (int16_t d = 1; d <= drinktypes; d++) m->prices[d - 1] = m->values[priceof(d)];
}
