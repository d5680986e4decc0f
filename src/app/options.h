// The command line.
#pragma once

#include "../platform/platform.h"

enum optionsresult { options_run, options_help, options_error };

// Fills cfg from the arguments. On options_error one line naming the problem
// has been written on stderr; on options_help the caller prints helptext().
optionsresult parseoptions(int argc, char **argv, plat::config *cfg);
const char *helptext();
