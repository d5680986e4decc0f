// The cup window, the machine's delivery bay, its parts that the serving
// animation repairs, and the outline of a cup seen in perspective.
#pragma once

#include <cstdint>

// The column the nozzle, the cup's rims and the drink are centred on.
constexpr int16_t cupcentre = 121;

// The window's outer edge, both corners included: nothing it draws, nor the
// serving animation inside it, reaches past it.
constexpr int16_t cupwindow_left = 24, cupwindow_top = 148;
constexpr int16_t cupwindow_right = 218, cupwindow_bottom = 402;

// Paints the empty window over whatever is in it; hides the cursor meanwhile.
void drawcupwindow();
// The nozzle's black opening at the top of the bay. Leaves the drawing colour
// and solid fill at 0.
void drawnozzle();
// The whole top bevel over whatever was drawn on it: panel, nozzle and the
// two upper perspective lines. Leaves the drawing colour at 0.
void drawtopbevel();
// The bottom bevel with the two lower perspective lines; it also covers the
// recess's last row and the frame's row below the panel in the panel's grey.
// Leaves the drawing colour at 0.
void drawbottombevel();
// The piece of top bevel between the nozzle and the recess, in columns left
// to right (both included).
void drawneck(int16_t left, int16_t right);
// Outlines a cup in the drawing colour: coords holds the corners bottom-left,
// bottom-right, top-right, top-left as x, y pairs; the top rim only when top
// is not 0.
void drawcup(int16_t top, const int16_t *coords);
