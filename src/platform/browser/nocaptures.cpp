// A page makes no captures: its canvas is the picture to save, and the page
// has no files to write. What the common code feeds the captures goes
// nowhere, and none is ever running.
#include "platform/capture.h"

namespace plat::detail {

void capture_speaker(unsigned) {}

void capture_picture() {}

void captures_finish() {}

}  // namespace plat::detail
