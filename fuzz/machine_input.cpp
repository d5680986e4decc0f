// Fuzz target: the whole machine, started as the program starts it and fed
// pass by pass with the mouse input that the fuzzer's bytes spell, every
// pass checked as the soak test checks it (tests/support/soakcheck.h).
//
// Three bytes make one command: the first chooses what (press, release,
// move, or some passes of the loop) and where (any pixel, or near the centre
// of a button), the next two give the place or the number of passes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/machine.h"
#include "support/soakcheck.h"

namespace {

std::string spell(const uint8_t *data, size_t size) {
  std::string script;
  char line[64];
  for (size_t i = 0; i + 3 <= size; i += 3) {
    uint8_t what = data[i], a = data[i + 1], b = data[i + 2];
    int x, y;
    if (what & 4) {
      const buttonlayout &l = buttonlayouts[1 + a % AmountOfButtons];
      x = (l.x1 + l.x2) / 2 + (b % 16) - 8;
      y = (l.y1 + l.y2) / 2 + (b / 16) - 8;
    } else {
      x = a * plat::screen_width / 256 + b % 3;
      y = b * plat::screen_height / 256;
    }
    switch (what & 3) {
      case 0:
        std::snprintf(line, sizeof line, "press %d %d\n", x, y);
        break;
      case 1:
        std::snprintf(line, sizeof line, "release %d %d\n", x, y);
        break;
      case 2:
        std::snprintf(line, sizeof line, "move %d %d\n", x, y);
        break;
      default:
        // now and then long enough for the time-out and the cup countdown
        std::snprintf(line, sizeof line, "passes %d\n",
                      (what & 0x18) == 0x18 ? (a << 8 | b) * 2 : a);
        break;
    }
    script += line;
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string script = spell(data, size);
  testsupport::soakresult r = testsupport::soaksession(script);
  if (!r.ok) {
    std::fprintf(stderr, "%s\nthe script:\n%s", r.failure.c_str(), script.c_str());
    std::abort();
  }
  return 0;
}
