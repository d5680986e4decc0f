// Text helpers shared by the command line, the script and the trace.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// "HH:MM" or "HH:MM:SS" (00:00:00 to 23:59:59) as seconds since midnight;
// -1 when the text is not such a time.
int parse_time_of_day(const char *text);

// Code page 437 text as UTF-8 into out (at most size bytes with the NUL).
void cp437_to_utf8(const char *text, char *out, int size);

// How many characters of a word or a file name a message shows.
constexpr int printable_limit = 128;

// text as it may be echoed on a terminal: printable UTF-8 as it is; control
// bytes, bytes of invalid UTF-8, and the control and direction characters
// of Unicode as \xNN for each byte; cut after printable_limit characters
// with "…".
std::string printable(std::string_view text);

// Whether text holds a control character of a terminal: a byte below 0x20,
// DEL, or one of the C1 controls U+0080 to U+009F, in UTF-8 or as a byte
// 0x80 to 0x9F outside valid UTF-8. Other UTF-8, and other bytes, are fine.
bool has_control_byte(std::string_view text);

}  // namespace plat
