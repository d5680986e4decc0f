// What the capture files share among themselves.
#pragma once

#include <string>

namespace plat::detail {

void sound_capture_discard();
void picture_capture_discard();
// The file a running capture writes to.
std::string sound_capture_path();
std::string picture_capture_path();

}  // namespace plat::detail
