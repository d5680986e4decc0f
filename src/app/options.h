// The command line.
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum optionsresult { options_run, options_help, options_error };

// Fills cfg from the arguments. On options_error one line naming the problem
// has been written on stderr; on options_help the caller prints helptext().
optionsresult parseoptions(int argc, char **argv, plat::config *cfg);
const char *helptext();

// The operator code from the setting QUAFFOMAT_OPERATOR_CODE, 6082 when it is
// not set. A value that is not four digits with a first digit other than 0,
// whose first three digits are a drink code, or that is 2036, is refused with
// one line on stderr that does not repeat it: then the result is false.
bool operatorcode(uint32_t *code);
