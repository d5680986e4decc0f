// The speaker's sound over a whole headless run, as a 16-bit mono WAV file.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::detail {

// The speaker went to hz (0 = off) at at_us of virtual time.
struct speaker_change {
  int64_t at_us;
  unsigned hz;
};

// Renders the speaker through changes (in time order) over the first total_us
// of virtual time and writes it to path. False when the file cannot be
// written in full; errno then says why.
bool write_wav(const char *path, const std::vector<speaker_change> &changes, int64_t total_us);

}  // namespace plat::detail
