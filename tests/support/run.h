// Running the real program for end-to-end tests, and taking back what it
// wrote (its screenshots are read with support/files.h).
//
//   run_result r = run_script("push On\npush QUIT!!\n", {"--clock", "12:00"});
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(r.lines("button ").back().text, "button 3");
//
//   run_script("type 7123\n", {"--clock", "12:00"}, {"QUAFFOMAT_OPERATOR_CODE=7123"});
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace testsupport {

struct run_result {
  int status = -1;                // exit status; 128 + the signal when killed by one
  std::string out;                // standard output, byte for byte
  std::string err;                // standard error, byte for byte
  std::vector<trace_line> trace;  // run_script only

  // The trace lines whose text begins with prefix, in order.
  std::vector<trace_line> lines(const std::string &prefix) const;
};

// Changes to the environment the program starts with: the test's own, less
// the machine's setting QUAFFOMAT_OPERATOR_CODE (so that every run starts
// with the default operator code unless env gives one). "NAME=VALUE" sets
// NAME (also to an empty value, "NAME="), a bare "NAME" removes it; later
// entries win.
using environment = std::vector<std::string>;

// Starts the program (QUAFFOMAT_BIN) with args, its standard input, output
// and error the files named, in the test's environment changed by env; its
// process id, or -1 (a failure of the test) when it cannot start.
pid_t start_program(const std::vector<std::string> &args, const std::string &in_path,
                    const std::string &out_path, const std::string &err_path,
                    const environment &env = {});

// Runs the program (QUAFFOMAT_BIN) with args and input on its standard input,
// in the test's environment changed by env, and waits for it to end.
run_result run_program(const std::vector<std::string> &args, const std::string &input = "",
                       const environment &env = {});

// Runs `--headless --script FILE --trace FILE` with script as FILE's text,
// then args (e.g. {"--no-mouse"}), in the environment changed by env, and
// reads the trace back.
run_result run_script(const std::string &script, const std::vector<std::string> &args = {},
                      const environment &env = {});

}  // namespace testsupport
