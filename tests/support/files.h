// The files tests write and read back: fresh temporary paths, whole files,
// the program's trace and its PNG screenshots.
//
//   std::string png = fresh_path("panel.png");
//   run_script("screenshot " + png + "\n");  // support/run.h
//   picture p = read_png(png);               // p.at(x, y) is {r, g, b}
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A path for a new file in the test's temporary folder, unique to this
// process and call (ctest runs the cases of one program side by side); name
// gives it a recognisable ending.
std::string fresh_path(const std::string &name);

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string &path);
// Writes text as the whole content of a file.
void write_file(const std::string &path, const std::string &text);

// One trace line "<ms> <text>": the virtual time in ms and the rest.
struct trace_line {
  int64_t ms;
  std::string text;  // e.g. "button 3", "tone 100", "palette 2 50 31 0"
};
// The trace lines of a trace file, in order (none when it cannot be read).
std::vector<trace_line> read_trace(const std::string &path);

// A decoded picture: width x height pixels of RGB, row by row.
struct picture {
  int width = 0, height = 0;  // 0 x 0 when the file was not a good PNG
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> alpha;  // each pixel's, when asked for

  std::array<uint8_t, 3> at(int x, int y) const;
};

// Reads any PNG file (the program's screenshots are palette images) as RGB,
// and with_alpha its transparency too, through libpng (support/png.cpp).
picture read_png(const std::string &path, bool with_alpha = false);

}  // namespace testsupport
