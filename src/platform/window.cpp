// PLATFORM: window — not built yet.
#include <cstdio>

#include "backend.h"

namespace plat::detail {
namespace {
int start(const config &) {
  std::fprintf(stderr, "quaffomat: the window is not available yet; use --headless\n");
  return 2;
}
void none() {}
bool yes() { return true; }
void wait(unsigned) {}
int64_t zero() { return 0; }
void speaker(unsigned) {}
int16_t reset() { return 0; }
// Writes through all three pointers unchecked, so none may be null.
void state(uint16_t *b, int16_t *x, int16_t *y) { *b = 0, *x = 0, *y = 0; }
void cursor(bool) {}
}  // namespace
// Filled by position: the order must follow backend's fields. wait and speaker have the same
// signature, so the compiler would accept them swapped.
const backend window_backend = {"window", start, none, none,    none,  yes,   wait,
                                none,     zero,  zero, speaker, reset, state, cursor};
}  // namespace plat::detail
