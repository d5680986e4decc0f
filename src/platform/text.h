// Text helpers shared by the command line, the script and the trace.
#pragma once

namespace plat {

// "HH:MM" or "HH:MM:SS" (00:00:00 to 23:59:59) as seconds since midnight;
// -1 when the text is not such a time.
int parse_time_of_day(const char *text);

// Code page 437 text as UTF-8 into out (at most size bytes with the NUL).
void cp437_to_utf8(const char *text, char *out, int size);

}  // namespace plat
