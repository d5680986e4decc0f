// The manual page, quaffomat(6), from the tables that give --help: every
// option, every key and every setting, as the program itself knows them.
//
//   mangen OUT.6 VERSION
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/options.h"
#include "platform/keys.h"

namespace {

// Text for roff: backslashes escaped, characters outside ASCII by their code
// point, and, in names, a hyphen as the minus sign that can be typed.
std::string roff(const char *text, bool name = false) {
  std::string out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    // Read as unsigned char, so a byte above 0x7F stays positive and fails the ASCII test below
    // instead of passing it as a negative number.
    unsigned c = *p;
    if (c < 0x80) {
      if (c == '\\')
        out += "\\e";
      else if (c == '-' && name)
        out += "\\-";
      else
        out += static_cast<char>(c);
      p++;
      continue;
    }
    // The lead byte gives the number of bytes that follow and how many of its own low bits count.
    // For E2 82 AC, more is 2 and the mask 0x0F leaves 2; the next bytes make it 0x82, then
    // 0x20AC, written as \[u20AC].
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    unsigned code = c & (0x3F >> more);
    p++;
    // Stops at the first byte that is not a continuation byte. The closing zero is one such, so a
    // sequence cut short cannot carry p past the end of the text.
    for (int i = 0; i < more && (*p & 0xC0) == 0x80; i++, p++) code = code << 6 | (*p & 0x3F);
    char escape[16];
    // At least four digits, so U+00A3 becomes \[u00A3]. Three lead bits and 18 more make six
    // digits at most, which fits the buffer.
    std::snprintf(escape, sizeof escape, "\\[u%04X]", code);
    out += escape;
  }
  // A line may not begin with a control character.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  // The \& prints nothing, so it does no harm where the text lands in the middle of a line, as an
  // option's argument does.
  return out;
}

// One synopsis line: the program, then every option its usage line shows.
void synopsis(FILE *f, const char *first, optionscope run) {
  std::fprintf(f, ".PP\n.B %s\n", roff(first, true).c_str());
  for (int i = 0; i < optioncount; i++) {
    const optiondoc &o = optiondocs[i];
    if (!inusage(o, run)) continue;
    // The escaped space cannot be broken, so an option and its argument stay on one line; lines
    // break only between the brackets.
    if (o.argument != nullptr)
      std::fprintf(f, "[\\fB%s\\fR\\ \\fI%s\\fR]\n", roff(o.name, true).c_str(),
                   roff(o.argument).c_str());
    else
      std::fprintf(f, "[\\fB%s\\fR]\n", roff(o.name, true).c_str());
  }
}

// Writes the sections in page order and checks no write: a failure stays in the stream's error
// flag, which main reads afterwards.
void page(FILE *f, const char *version) {
  std::fprintf(f,
               ".\\\" The manual of quaffomat, made by mangen from the program's own tables.\n"
               ".TH QUAFFOMAT 6 \"\" \"Quaffomat %s\" \"Games\"\n"
               ".SH NAME\n"
               "quaffomat \\- a coin-operated hot and cold drinks machine\n"
               ".SH SYNOPSIS\n",
               roff(version).c_str());
  // No hyphenation and no stretched lines while the synopsis is set, so option names stay as
  // typed; .ad and .hy below turn both back on for the prose.
  std::fprintf(f, ".nh\n.ad l\n");
  synopsis(f, "quaffomat", for_window);
  synopsis(f, "quaffomat --headless", for_headless);
  std::fprintf(f,
               ".ad\n.hy\n"
               ".SH DESCRIPTION\n%s\n.PP\n"
               "Type a drink code on the keypad, pay with the coin buttons and take the change,\n"
               "while the cup window serves the drink.\n"
               "The operator code opens operator mode, where the clock, the prices and the\n"
               "stock levels are set.\n"
               "The machine runs in a window, or with\n.B \\-\\-headless\n"
               "in memory and in virtual time, driven by a script of commands such as\n"
               ".BR \"push 20p\" ,\n.B \"type 100\"\nand\n.BR \"screenshot FILE\" ;\n"
               "the README lists them all.\n"
               ".SH OPTIONS\n",
               roff(programsummary).c_str());
  // Every option is listed here, whichever kind of run it belongs to, unlike in the synopsis.
  for (int i = 0; i < optioncount; i++) {
    const optiondoc &o = optiondocs[i];
    // .BI joins its arguments without a space, so the space before the argument is put inside the
    // quotes.
    if (o.argument != nullptr)
      std::fprintf(f, ".TP\n.BI %s \" %s\"\n", roff(o.name, true).c_str(),
                   roff(o.argument).c_str());
    else
      std::fprintf(f, ".TP\n.B %s\n", roff(o.name, true).c_str());
    std::fprintf(f, "%s\n", roff(o.meaning).c_str());
  }
  std::fprintf(f, ".SH KEYS\n%s\n", roff(keysnote).c_str());
  keyrow rows[64];
  // The count returned must not exceed the array's 64 rows, since the loop below reads that many.
  int n = keyrows(rows, sizeof rows / sizeof rows[0]);
  // .PD 0 drops the gap before each .TP, so the keys read as a compact table; .sp puts one gap
  // back ahead of it.
  std::fprintf(f, ".sp\n.PD 0\n");
  for (int i = 0; i < n; i++)
    std::fprintf(f, ".TP 12\n.B %s\n%s\n", roff(rows[i].keys, true).c_str(),
                 roff(rows[i].works).c_str());
  std::fprintf(f, ".PD\n.PP\n%s\n.sp\n.PD 0\n", roff(windowkeysnote).c_str());
  for (int i = 0; i < plat::window_key_binding_count; i++) {
    const plat::window_key_binding &w = plat::window_key_bindings[i];
    std::fprintf(f, ".TP 16\n.B %s\n%s\n", roff(w.name, true).c_str(), roff(w.meaning).c_str());
  }
  // Without this the environment entries would be set just as tightly.
  std::fprintf(f, ".PD\n");
  std::fprintf(f, ".SH ENVIRONMENT\n");
  for (int i = 0; i < settingcount; i++)
    std::fprintf(f, ".TP\n.B %s\n%s\n", roff(settingdocs[i].name, true).c_str(),
                 roff(settingdocs[i].meaning).c_str());
  // This text is fixed, not drawn from a table, so a change to the exit codes has to be made here
  // by hand.
  std::fprintf(f,
               ".SH EXIT STATUS\n"
               "0 when the machine is switched off (QUIT!!, the end of the script, or the window\n"
               "closed) and every file was written; 1 when a file of the run or of a capture key,\n"
               "or standard output, could not be written in full, or a replayed recording ended\n"
               "after other passes or on another picture; 2 for an option, a script or a setting\n"
               "it cannot use, or when it can open no window, with no file touched; 128 + N when\n"
               "ended by signal N.\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mangen OUT.6 VERSION\n");
    return 2;
  }
  // Through a temporary name, so that the page is whole or not there.
  std::string path = argv[1], temporary = path + ".tmp";
  FILE *f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "mangen: %s: %s\n", temporary.c_str(), std::strerror(errno));
    return 1;
  }
  page(f, argv[2]);
  // Read before fclose, after which the stream is gone. fclose writes out what is still buffered,
  // so its result counts too.
  bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0) written = false;
  // The rename is tried only after a full write, so a failed run leaves an earlier page at this
  // path as it was.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "mangen: %s: cannot write it: %s\n", path.c_str(), std::strerror(errno));
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
