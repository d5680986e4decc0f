// Reading a time of day, writing code page 437 text as UTF-8, and making any
// text safe to echo on a terminal.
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

namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), and its code
// point; 0 when the bytes there are not valid UTF-8.
int utf8_at(const unsigned char *p, size_t n, unsigned *cp) {
  unsigned c = p[0];
  int len = c < 0x80                 ? 1
            : c >= 0xC2 && c <= 0xDF ? 2
            : c >= 0xE0 && c <= 0xEF ? 3
            : c >= 0xF0 && c <= 0xF4 ? 4
                                     : 0;
  if (len == 0 || static_cast<size_t>(len) > n) return 0;
  unsigned v = len == 1 ? c : c & (0x7F >> len);
  for (int i = 1; i < len; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = v << 6 | (p[i] & 0x3F);
  }
  // overlong forms, surrogates and beyond Unicode
  static const unsigned least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < least[len] || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
  *cp = v;
  return len;
}

// A terminal's control characters: C0, DEL and C1.
bool control(unsigned cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Characters that move the cursor, change the terminal or reorder the line.
bool hidden(unsigned cp) {
  return control(cp) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x200E && cp <= 0x200F) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
  size_t n = text.size(), i = 0;
  int shown = 0;
  while (i < n) {
    if (shown == printable_limit) return out + "\xE2\x80\xA6";
    unsigned cp = 0;
    int len = utf8_at(p + i, n - i, &cp);
    if (len == 0 || hidden(cp)) {
      if (len == 0) len = 1;
      for (int k = 0; k < len; k++) {
        static const char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[p[i + k] >> 4];
        out += hex[p[i + k] & 15];
      }
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
    shown++;
  }
  return out;
}

bool has_control_byte(std::string_view text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned cp = 0;
    int len = utf8_at(p + i, n - i, &cp);
    if (len == 0) {
      cp = p[i];  // a byte outside UTF-8 stands for itself
      len = 1;
    }
    if (control(cp)) return true;
    i += len;
  }
  return false;
}

}  // namespace plat
