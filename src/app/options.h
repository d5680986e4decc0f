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
  opt_headless,
  opt_script,
  opt_trace,
  opt_clock,
  opt_wav,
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

// Fills cfg from the arguments. On options_error one line naming the problem
// has been written on stderr; on options_help the caller prints the help.
optionsresult parseoptions(int argc, char **argv, plat::config *cfg);
// The usage lines, every option and every setting, wrapped for a terminal.
void printhelp(FILE *out);

// The operator code from the setting QUAFFOMAT_OPERATOR_CODE, 6082 when it is
// not set. A value that is not four digits with a first digit other than 0,
// whose first three digits are a drink code, or that is 2036, is refused with
// one line on stderr that does not repeat it: then the result is false.
bool operatorcode(uint32_t *code);
