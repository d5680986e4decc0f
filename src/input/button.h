// The on-screen push button: a labelled face with a two-pixel bevel, drawn
// raised or pressed, and the key tone that acknowledges a key.
#pragma once

#include <cstdint>

// A button as the machine draws and hit-tests it.
struct buttontype {
  int16_t x1, y1, x2, y2;  // the face, both corners included
  const char *text;        // the label (code page 437); not owned
};

// The button with face (x1, y1)-(x2, y2) and label text; draws nothing.
buttontype setbutton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char *text);
// Raised; hides the cursor while it draws.
void drawbutton(buttontype b);
// Pressed; hides the cursor while it draws.
void highlightbutton(buttontype b);
// (n + 1) x 100 Hz for 100 ms, then silence; returns when the tone has ended.
void buttontone(int16_t n);
