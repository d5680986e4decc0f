// What the capture files share among themselves.
#pragma once

#include <string>

namespace plat::detail {

void sound_capture_discard();
void picture_capture_discard();
// The file a running capture writes to.
std::string sound_capture_path();
std::string picture_capture_path();

// One line on stderr for a capture that failed while the run went on, and
// the end of the run.
void capture_lost(const char *what, const std::string &path, const std::string &why);

}  // namespace plat::detail
