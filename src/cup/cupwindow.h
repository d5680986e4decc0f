// The cup window, the machine's delivery bay, its parts that the serving
// animation repairs, and the outline of a cup seen in perspective.
#pragma once

#include <cstdint>

// The column the nozzle, the cup's rims and the drink are centred on.
constexpr int16_t cupcentre = 121;

// Paints the empty window over whatever is in it; hides the cursor meanwhile.
void drawcupwindow();
// The nozzle's black opening at the top of the bay. Leaves the drawing colour
// and solid fill at 0.
void drawnozzle();
// The two perspective lines of the top bevel, from the frame's corners to the
// recess's, in colour 0; and those of the bottom bevel. Each leaves the
// drawing colour at 0.
void drawtoplines();
void drawbottomlines();
// Outlines a cup in the drawing colour: coords holds the corners bottom-left,
// bottom-right, top-right, top-left as x, y pairs; the top rim only when top
// is not 0.
void drawcup(int16_t top, const int16_t *coords);
