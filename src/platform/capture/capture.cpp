// What the captures share: the names the capture keys write to, giving up
// every capture at once, and the report of one that failed.
#include "platform/capture.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/capture/internal.h"
#include "platform/files.h"

namespace plat::detail {

std::string next_capture_name(const char *ext) {
  // One more than the highest number of its kind in the folder.
  long highest = 0;
  std::string tail = std::string(".") + ext;
  if (DIR *dir = opendir(".")) {
    while (dirent *e = readdir(dir)) {
      const char *name = e->d_name;
      if (std::strncmp(name, "quaffomat-", 10) != 0) continue;
      char *end = nullptr;
      long n = std::strtol(name + 10, &end, 10);
      if (end == name + 10 || n <= 0 || tail != end) continue;
      if (n > highest) highest = n;
    }
    closedir(dir);
  }
  char name[64];
  std::snprintf(name, sizeof name, "quaffomat-%03ld.%s", highest + 1, ext);
  return name;
}

void captures_discard() {
  sound_capture_discard();
  picture_capture_discard();
}

void captures_finish() {
  std::string why;
  if (sound_capture_running()) {
    std::string path = sound_capture_path();
    if (!sound_capture_stop(&why)) capture_lost("sound file", path, why);
  }
  if (picture_capture_running()) {
    std::string path = picture_capture_path();
    if (!picture_capture_stop(&why)) capture_lost("GIF", path, why);
  }
}

namespace {

bool failure_ends_the_run = true;

}  // namespace

void captures_end_the_run(bool ends) { failure_ends_the_run = ends; }

void capture_lost(const char *what, const std::string &path, const std::string &why) {
  say_cannot_write(what, path, why);
  if (failure_ends_the_run)
    write_failed();
  else
    capture_failed();
}

}  // namespace plat::detail
