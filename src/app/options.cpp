// The command line: which backend, and the settings of each.
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drinks/drinks.h"
#include "platform/keys.h"
#include "platform/text.h"

const char programsummary[] = "A coin-operated hot and cold drinks machine, worked with the mouse.";
const char keysnote[] =
    "Each key works its button as a click on it does; the digits and Enter work on the keypad "
    "too.";
// Before the help of a build that has no window, which has no use for the
// window's options or for keys.
const char windowlessnote[] =
    "This build has no window and runs headless only: no window option or key works.";
const char windowkeysnote[] =
    "The window's own keys: each file goes into the current folder as quaffomat-NNN, one more "
    "than the highest number of its kind there, and the window says on stderr what it wrote; its "
    "title says what is recording, and a recording still running at the end is finished.";

// This one table drives both the parser and the help. findoption() matches the names, a non-null
// argument makes parseoptions() take the next word, and the scope decides which options may be
// combined and which usage line shows them. A new row also needs a case in parseoptions().
const optiondoc optiondocs[] = {
    {opt_scale, "--scale", "N", for_window,
     "open the window at N times 640x480 (default, and at most: the largest whole multiple that "
     "fits the desktop); the window can be resized and keeps the picture's shape"},
    {opt_fullscreen, "--fullscreen", nullptr, for_window,
     "fill the screen, keeping the picture's shape"},
    {opt_filter, "--filter", "nearest|sharp", for_window,
     "how the picture fills a window that is not a whole multiple of 640x480: sharp (the "
     "default) enlarges it by the next whole multiple and filters that down to the window, so "
     "every dot and letter keeps its shape; nearest takes the nearest pixel"},
    {opt_headless, "--headless", nullptr, for_headless,
     "run in memory, in virtual time, as fast as the computer allows, driven by a script"},
    {opt_script, "--script", "FILE", for_headless, "the script to run (- for standard input)"},
    {opt_trace, "--trace", "FILE", for_any,
     "write one line per event: buttons, messages, tones, palette and clock changes"},
    {opt_record, "--record", "FILE", for_any,
     "write the session, in the window or headless, as a script that --headless --script FILE "
     "replays to the same trace and picture; its last line gives the number of passes and a "
     "digest of the final picture, and a replay that ends otherwise says so on stderr and exits "
     "with status 1"},
    {opt_clock, "--clock", "HH:MM[:SS]", for_headless,
     "the time of day the virtual clock starts at (default: the local time)"},
    {opt_wav, "--wav", "FILE", for_headless,
     "write the speaker's sound as a 16-bit mono WAV file (RF64 past 4 GiB), in virtual time"},
    {opt_gif, "--gif", "FILE", for_headless,
     "write the picture as an animated GIF, a frame whenever it changed, in virtual time"},
    {opt_nomouse, "--no-mouse", nullptr, for_headless, "run as if no mouse were connected"},
    {opt_help, "--help", nullptr, for_any, "show this help"},
};
const int optioncount = sizeof optiondocs / sizeof optiondocs[0];

// This text is for the help alone. The rules it states are applied in operatorcode(), so the two
// have to be changed together.
const settingdoc settingdocs[] = {
    {"QUAFFOMAT_OPERATOR_CODE",
     "the code that opens operator mode when typed on the keypad: four digits, the first not 0, "
     "neither beginning with a drink code nor leading up to the hidden code (default 6082); the "
     "machine never prints the configured value"},
};
const int settingcount = sizeof settingdocs / sizeof settingdocs[0];

namespace {

constexpr int help_width = 79;
constexpr int help_indent = 22;

// "--scale N" or "--fullscreen".
void optionwords(const optiondoc &o, char *out, int size) {
  // An option without an argument gets no trailing space. Longer text is cut to size, and callers
  // pass 64 bytes.
  std::snprintf(out, static_cast<size_t>(size), "%s%s%s", o.name, o.argument ? " " : "",
                o.argument ? o.argument : "");
}

// text, wrapped at help_width, its first line going on from column `at` and
// the rest indented by `indent`.
void wrapped(FILE *out, const char *text, int at, int indent = help_indent) {
  const char *p = text;
  while (*p != 0) {
    int room = help_width - at;
    int n = static_cast<int>(std::strlen(p));
    // When the rest does not fit, n moves back from the edge to a space, so the line breaks
    // between words. With room for 5, "aaa bbb" breaks at index 3 and prints "aaa". A word longer
    // than the room has no such space and is cut at the edge, which also keeps the loop moving
    // forward.
    if (n > room) {
      n = room;
      while (n > 0 && p[n] != ' ') n--;
      if (n == 0) n = room;
    }
    std::fprintf(out, "%.*s\n", n, p);
    p += n;
    while (*p == ' ') p++;
    // The indent is written only if text remains, so the output ends right after the last newline.
    if (*p != 0) std::fprintf(out, "%*s", indent, "");
    at = indent;
  }
}

// One usage line: the program, then every option of these scopes.
void usage(FILE *out, const char *lead, const char *first, optionscope scope) {
  // fprintf returns the number of characters written, which here serves as the current column.
  int at = std::fprintf(out, "%s%s", lead, first);
  for (int i = 0; i < optioncount; i++) {
    const optiondoc &o = optiondocs[i];
    if (!inusage(o, scope)) continue;
    char words[64];
    optionwords(o, words, sizeof words);
    // The 3 covers the space and the two brackets printed around the words.
    int len = static_cast<int>(std::strlen(words)) + 3;
    // The newline is counted in the result but takes no column: 17 characters written leave the
    // cursor at column 16.
    if (at + len > help_width) at = std::fprintf(out, "\n%*s", 16, "") - 1;
    at += std::fprintf(out, " [%s]", words);
  }
  std::fprintf(out, "\n");
}

// A key whose name is the one character printed on its button, such as a
// digit: a run of them is listed as one row.
bool singlekey(const plat::key_binding &b) {
  // The test of name[0] comes first so that name[1] is not read past the end of an empty name.
  // Keys with a second label are excluded because their row needs a sentence of its own.
  return b.name[0] != 0 && b.name[1] == 0 && b.label != nullptr &&
         std::strcmp(b.name, b.label) == 0 && b.other == nullptr;
}

}  // namespace

bool inusage(const optiondoc &o, optionscope run) {
  // An option for either run appears in both usage lines. --headless is left out because the
  // second line already has it in its lead, and --help because it belongs to no run.
  if (o.scope != run && o.scope != for_any) return false;
  return o.id != opt_help && o.id != opt_headless;
}

int keyrows(keyrow *rows, int max) {
  int n = 0;
  // The header advances n, the row, while the body advances i, the binding, since one row can use
  // up several bindings. Once max rows are filled, the remaining bindings are left out.
  for (int i = 0; i < plat::key_binding_count && n < max; n++) {
    const plat::key_binding &b = plat::key_bindings[i];
    keyrow &row = rows[n];
    int last = i;
    // The run grows while the next key is also a single character and directly follows the last in
    // character order, so a jump from 9 to 0 ends it.
    while (singlekey(b) && last + 1 < plat::key_binding_count &&
           singlekey(plat::key_bindings[last + 1]) &&
           plat::key_bindings[last + 1].name[0] == plat::key_bindings[last].name[0] + 1)
      last++;
    // A run needs three keys or more: ten digits in order become "0-9", while a pair stays as two
    // rows.
    if (last - i >= 2) {
      std::snprintf(row.keys, sizeof row.keys, "%s-%s", b.name, plat::key_bindings[last].name);
      // In such a run each name equals its label, so the range describes the buttons as well. The
      // copy takes the full size of keys, so works must be at least as large.
      std::memcpy(row.works, row.keys, sizeof row.keys);
      i = last + 1;
      continue;
    }
    std::snprintf(row.keys, sizeof row.keys, "%s", b.name);
    // label starts empty because a binding may have none, and the row then prints blank; other is
    // read only after it has been filled.
    char label[40] = "", other[40];
    if (b.label != nullptr) plat::cp437_to_utf8(b.label, label, sizeof label);
    if (b.other != nullptr) {
      plat::cp437_to_utf8(b.other, other, sizeof other);
      std::snprintf(row.works, sizeof row.works, "%s while the sound is off, %s while it is on",
                    label, other);
    } else {
      std::snprintf(row.works, sizeof row.works, "%s", label);
    }
    i++;
  }
  return n;
}

void printhelp(FILE *out) {
  if (!plat::has_backend(plat::backend_kind::window)) std::fprintf(out, "%s\n\n", windowlessnote);
  usage(out, "usage: ", "quaffomat", for_window);
  usage(out, "       ", "quaffomat --headless", for_headless);
  std::fprintf(out, "\n%s\n\n", programsummary);
  for (int i = 0; i < optioncount; i++) {
    char words[64];
    optionwords(optiondocs[i], words, sizeof words);
    // The 3 is the two leading spaces and at least one after the words. "--clock HH:MM[:SS]" needs
    // 21 columns and shares its line with the meaning, while "--filter nearest|sharp" needs 25 and
    // pushes the meaning to the next line.
    if (static_cast<int>(std::strlen(words)) + 3 > help_indent)
      std::fprintf(out, "  %s\n%*s", words, help_indent, "");
    else
      std::fprintf(out, "  %-*s", help_indent - 2, words);
    wrapped(out, optiondocs[i].meaning, help_indent);
  }
  std::fprintf(out, "\nKeys:\n  ");
  // Both notes start at column 2 and wrap back to it, unlike the option rows, which use the wide
  // indent.
  wrapped(out, keysnote, 2, 2);
  keyrow rows[64];
  int nrows = keyrows(rows, sizeof rows / sizeof rows[0]);
  for (int i = 0; i < nrows; i++) {
    std::fprintf(out, "  %-*s", help_indent - 2, rows[i].keys);
    wrapped(out, rows[i].works, help_indent);
  }
  std::fprintf(out, "\nWindow keys:\n  ");
  wrapped(out, windowkeysnote, 2, 2);
  for (int i = 0; i < plat::window_key_binding_count; i++) {
    const plat::window_key_binding &w = plat::window_key_bindings[i];
    std::fprintf(out, "  %-*s", help_indent - 2, w.name);
    wrapped(out, w.meaning, help_indent);
  }
  std::fprintf(out, "\nSettings:\n");
  for (int i = 0; i < settingcount; i++) {
    std::fprintf(out, "  %s\n%*s", settingdocs[i].name, help_indent, "");
    wrapped(out, settingdocs[i].meaning, help_indent);
  }
}

namespace {

// Returns 0 so that callers can use it as false, either in `good = test || fail(...)` or straight
// from a bool function. The argument goes through plat::printable() before it reaches the
// terminal.
int fail(const char *what, const char *arg) {
  if (arg != nullptr)
    std::fprintf(stderr, "quaffomat: %s: %s (see --help)\n", what, plat::printable(arg).c_str());
  else
    std::fprintf(stderr, "quaffomat: %s (see --help)\n", what);
  return 0;
}

// Accepts plain digits only: no sign, space or empty text, though leading zeros pass. out is
// written on success alone, so a refused value leaves the setting as it was.
bool whole(const char *text, int lo, int hi, int *out) {
  if (text == nullptr || *text == 0) return false;
  long v = 0;
  for (const char *p = text; *p != 0; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Checking on each digit keeps v from overflowing however long the text is: with hi at 16,
    // "99999999999999999999" is refused at its second digit.
    if (v > hi) return false;
  }
  if (v < lo) return false;
  *out = static_cast<int>(v);
  return true;
}

// The option of this name, or null.
const optiondoc *findoption(const char *name) {
  if (std::strcmp(name, "-h") == 0) name = "--help";
  // Names must match in full, so neither an abbreviation nor "--scale=2" is found.
  for (int i = 0; i < optioncount; i++)
    if (std::strcmp(optiondocs[i].name, name) == 0) return &optiondocs[i];
  return nullptr;
}

// A file name after an option: not empty.
bool filename(const optiondoc &o, const char *v, const char **out) {
  // The pointer is stored, not a copy of the name, so argv must live as long as the config does.
  if (*v == 0) {
    char what[64];
    std::snprintf(what, sizeof what, "%s needs a file name", o.name);
    return fail(what, nullptr);
  }
  *out = v;
  return true;
}

}  // namespace

bool operatorcode(uint32_t *code) {
  const char *setting = std::getenv("QUAFFOMAT_OPERATOR_CODE");
  if (setting == nullptr) {
    *code = default_operator_code;
    return true;
  }
  // An unset variable gives the default above, but one set to empty text fails here and is
  // refused. Checking the length first means the loop can read four characters.
  bool good = std::strlen(setting) == 4 && setting[0] >= '1' && setting[0] <= '9';
  uint32_t v = 0;
  for (int i = 0; good && i < 4; i++) {
    good = setting[i] >= '0' && setting[i] <= '9';
    v = v * 10 + static_cast<uint32_t>(setting[i] - '0');
  }
  // A code whose first digits type a drink, or the hidden code's lead-up,
  // could never be typed in full.
  if (good) good = getdrink(v / 10)[0] == '!' && v != hidden_code / 10;
  if (!good) {
    // Names the rules but no number of its own: the refused value could be
    // that very number.
    std::fprintf(stderr,
                 "quaffomat: QUAFFOMAT_OPERATOR_CODE is not a usable operator code: it must be "
                 "four digits, the first not 0, neither beginning with a drink code nor "
                 "leading up to the hidden code\n");
    // code is left unwritten on refusal; main() ends with status 2 without using it.
    return false;
  }
  *code = v;
  return true;
}

// Goes through the words once, filling cfg as it goes, and judges combinations at the end. After
// help or an error cfg may be half filled, so callers should use it only with options_run.
optionsresult parseoptions(int argc, char **argv, plat::config *cfg) {
  *cfg = plat::config{};
  bool headless = false;
  // The names of the last option of each kind are kept for the check after the loop. This way the
  // order does not matter: "--scale 2 --headless" and "--headless --scale 2" are refused alike.
  const char *windowonly = nullptr, *headlessonly = nullptr;
  for (int i = 1; i < argc; i++) {
    const optiondoc *o = findoption(argv[i]);
    // The comma operator prints the message, drops fail()'s 0 and returns options_error.
    if (o == nullptr) return fail("unknown option", argv[i]), options_error;
    const char *v = nullptr;
    if (o->argument != nullptr) {
      if (i + 1 >= argc) return fail("missing value after", argv[i]), options_error;
      // The next word is taken whatever it looks like, so "--script --trace" names a script file
      // called "--trace".
      v = argv[++i];
    }
    if (o->scope == for_window) windowonly = o->name;
    if (o->scope == for_headless && o->id != opt_headless) headlessonly = o->name;
    bool good = true;
    switch (o->id) {
      case opt_help:
        // Help ends the parsing at once: a mistake before it is still reported, one after it is
        // not looked at.
        return options_help;
      case opt_headless:
        headless = true;
        break;
      case opt_fullscreen:
        cfg->fullscreen = true;
        break;
      case opt_nomouse:
        cfg->no_mouse = true;
        break;
      case opt_filter:
        cfg->sharp = std::strcmp(v, "sharp") == 0;
        // fail() runs only if neither name matched, and its 0 then makes good false.
        good = cfg->sharp || std::strcmp(v, "nearest") == 0 ||
               fail("--filter takes nearest or sharp, not", v);
        break;
      case opt_scale:
        good = whole(v, 1, 16, &cfg->scale) ||
               fail("--scale takes a whole number from 1 to 16, not", v);
        break;
      case opt_script:
        good = filename(*o, v, &cfg->script_path);
        break;
      case opt_trace:
        good = filename(*o, v, &cfg->trace_path);
        break;
      case opt_record:
        good = filename(*o, v, &cfg->record_path);
        break;
      case opt_wav:
        good = filename(*o, v, &cfg->wav_path);
        break;
      case opt_gif:
        good = filename(*o, v, &cfg->gif_path);
        break;
      case opt_clock:
        cfg->clock_seconds = plat::parse_time_of_day(v);
        // Midnight is 0 and a valid time, so a refused one is told by being negative.
        good = cfg->clock_seconds >= 0 ||
               fail("--clock takes a time of day HH:MM or HH:MM:SS, not", v);
        break;
    }
    if (!good) return options_error;
  }
  // Tested after the loop, when headless is final; options of scope for_any set neither name and
  // pass in both kinds of run.
  if (headless && windowonly != nullptr)
    return fail("this option is for the window, not --headless", windowonly), options_error;
  if (!headless && headlessonly != nullptr)
    return fail("this option needs --headless", headlessonly), options_error;
  cfg->backend = headless ? plat::backend_kind::headless : plat::backend_kind::window;
  return options_run;
}
