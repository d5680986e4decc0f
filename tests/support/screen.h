// Test helpers for drawing straight onto a headless screen in the test's
// own process.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "support/files.h"
#include "support/headless.h"

namespace testsupport {

// Starts the headless platform at noon (optionally tracing to trace_path)
// and opens a fresh screen: colour 0 everywhere, default palette.
void open_headless_screen(const char *trace_path = nullptr);
// A fresh screen as start-up leaves it before the front panel is painted:
// colour 1, the background, everywhere.
void open_background_screen();
// Virtual milliseconds since open_headless_screen().
int64_t virtual_ms();
// True when every pixel of the rectangle (both corners included) is colour.
bool region_is(int x1, int y1, int x2, int y2, int colour);
// How many pixels of the rectangle are colour.
int count_colour(int x1, int y1, int x2, int y2, int colour);
// The whole index buffer, for comparing two pictures.
std::string snapshot();

}  // namespace testsupport
