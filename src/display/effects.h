// The four ways a message reaches the dot-matrix display. Each clears the
// display first and returns when its animation is over.
#pragma once

void matrixmessage(const char *text);  // at once
void matrixwipe(const char *text);     // column by column from the left
void matrixscroll(const char *text);   // in from the right edge
void matrixreveal(const char *text);   // up from the bottom edge
