// The command line: which backend, and the settings of each. Every option and
// setting is written once, in the tables below, which give the parser, --help
// and the manual page alike.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

enum optionsresult { options_run, options_help, options_error };

// Which runs an option belongs to.
enum optionscope { for_any, for_window, for_headless };

// Every option, by what it sets.
enum optionid {
  opt_scale,
  opt_fullscreen,
  opt_filter,
  opt_headless,
  opt_script,
  opt_trace,
  opt_record,
  opt_clock,
  opt_wav,
  opt_gif,
  opt_nomouse,
  opt_help,
};

// One option as the parser, --help and the manual know it.
struct optiondoc {
  optionid id;
  const char *name;      // "--scale"
  const char *argument;  // "N", or null for a switch
  optionscope scope;
  const char *meaning;  // one sentence, no line breaks
};
extern const optiondoc optiondocs[];
extern const int optioncount;

// One setting of the installation, read from the environment.
struct settingdoc {
  const char *name;
  const char *meaning;
};
extern const settingdoc settingdocs[];
extern const int settingcount;

// What the program is, in one sentence: the help and the manual begin with it.
extern const char programsummary[];

// Whether the usage line of a run of this scope (for_window or for_headless)
// names the option.
bool inusage(const optiondoc &o, optionscope run);

// What every key has in common, in one sentence, before the list of keys.
extern const char keysnote[];
// What the window's own keys have in common, before their list.
extern const char windowkeysnote[];

// One line of the keys as the help and the manual list them: the key, or a
// run of keys such as "0-9", and the button it works.
struct keyrow {
  char keys[32];    // "Esc", "0-9"
  char works[128];  // "Cancel", "On while the sound is off, Off while it is on" (UTF-8)
};
// The keyboard's table as rows, at most max of them; gives how many.
int keyrows(keyrow *rows, int max);

// Fills cfg from the arguments. On options_error one line naming the problem
// has been written on stderr; on options_help the caller prints the help.
optionsresult parseoptions(int argc, char **argv, plat::config *cfg);
// The usage lines, every option, every key and every setting, wrapped for a
// terminal.
void printhelp(FILE *out);

// The operator code when the installation sets none.
constexpr uint32_t default_operator_code = 6082;

// The operator code from the setting QUAFFOMAT_OPERATOR_CODE, the default when
// it is not set. A value that is not four digits with a first digit other than 0,
// whose first three digits are a drink code, or that is 2036, is refused with
// one line on stderr that does not repeat it: then the result is false.
bool operatorcode(uint32_t *code);
