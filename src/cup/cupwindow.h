// The cup window, the machine's delivery bay, and the outline of a cup seen
// in perspective.
#pragma once

#include <cstdint>

// Paints the empty window over whatever is in it; hides the cursor meanwhile.
void drawcupwindow();
// Outlines a cup in the drawing colour: coords holds the corners bottom-left,
// bottom-right, top-right, top-left as x, y pairs; the top rim only when top
// is not 0.
void drawcup(int16_t top, const int16_t *coords);
