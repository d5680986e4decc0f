// The front panel: the static painting, the exact-change light and the
// ready message.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int readymsg_size = 22;  // the ready message and its terminator

// The display's bezel: this many one-pixel rings around its grid.
constexpr int bezel_rings = 4;

// The exact-change light's outline, both corners included; drawchangelight
// draws nothing outside it.
constexpr int16_t changelight_left = 508, changelight_top = 148;
constexpr int16_t changelight_right = 612, changelight_bottom = 198;

// Title, "Sound" caption, display bezel, menu panel, the light (unlit) and
// the empty cup window.
void paintscreen();
// onoff 0 lights the light (exact money only); any other value puts it out.
void drawchangelight(int16_t onoff);
// "Ready To Vend   hh:mm" for the time of day now, into buf (readymsg_size
// bytes at least); returns buf.
char *readymsg(char *buf);
// The same text for the clock reading now, into buf (readymsg_size bytes at
// least); returns buf.
char *formatready(char *buf, const struct plat::time *now);
// The ready message for the time of day now, shown with effect (one of the
// display's four).
void showready(void (*effect)(const char *));
