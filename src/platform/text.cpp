// Reading a time of day, and writing code page 437 text as UTF-8.
#include "platform/text.h"

#include "platform/cp437.h"

namespace plat {

int parse_time_of_day(const char *text) {
  int part[3] = {0, 0, 0};
  int count = 0;
  const char *p = text;
  while (count < 3) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
    part[count++] = (p[0] - '0') * 10 + (p[1] - '0');
    p += 2;
    if (*p == 0) break;
    if (*p != ':' || count == 3) return -1;
    p++;
  }
  if (count < 2 || *p != 0) return -1;
  if (part[0] > 23 || part[1] > 59 || part[2] > 59) return -1;
  return part[0] * 3600 + part[1] * 60 + part[2];
}

void cp437_to_utf8(const char *text, char *out, int size) {
  int n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; p++) {
    unsigned cp = *p < 0x80 ? *p : cp437_unicode[*p];
    char buf[3];
    int len;
    if (cp < 0x80) {
      buf[0] = static_cast<char>(cp);
      len = 1;
    } else if (cp < 0x800) {
      buf[0] = static_cast<char>(0xC0 | (cp >> 6));
      buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
      len = 2;
    } else {
      buf[0] = static_cast<char>(0xE0 | (cp >> 12));
      buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
      len = 3;
    }
    if (n + len >= size) break;
    for (int i = 0; i < len; i++) out[n++] = buf[i];
  }
  if (size > 0) out[n] = 0;
}

}  // namespace plat
