// Bad input to the real program: a command line it does not understand, and
// files it cannot read or write. Each gets one line naming the problem on
// stderr and exit status 2, before anything runs; never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

using testsupport::run_program;
using testsupport::run_result;

void expect_refused(const run_result &r, const std::string &line, const std::string &what) {
  EXPECT_EQ(r.status, 2) << what;
  EXPECT_EQ(r.err, line + "\n") << what;
  EXPECT_EQ(r.out, "") << what;  // no farewell: the machine never ran
}

TEST(BadInput, OptionsItDoesNotUnderstandAreNamed) {
  struct bad {
    std::vector<std::string> args;
    const char *line;
  };
  const bad cases[] = {
      {{"--bogus"}, "unknown option: --bogus"},
      {{"-x"}, "unknown option: -x"},
      {{"--headless", "extra"}, "unknown option: extra"},
      {{"--scale"}, "missing value after: --scale"},
      {{"--headless", "--trace"}, "missing value after: --trace"},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not: 0"},
      {{"--scale", "17"}, "--scale takes a whole number from 1 to 16, not: 17"},
      {{"--scale", "two"}, "--scale takes a whole number from 1 to 16, not: two"},
      {{"--scale", "99999999999999999999"},
       "--scale takes a whole number from 1 to 16, not: 99999999999999999999"},
      {{"--headless", "--clock", "25:61"},
       "--clock takes a time of day HH:MM or HH:MM:SS, not: 25:61"},
      {{"--headless", "--clock", "12:00:00:00"},
       "--clock takes a time of day HH:MM or HH:MM:SS, not: 12:00:00:00"},
      {{"--headless", "--trace", ""}, "--trace needs a file name"},
      {{"--headless", "--wav", ""}, "--wav needs a file name"},
      {{"--headless", "--scale", "2"}, "this option is for the window, not --headless: --scale"},
      {{"--fullscreen", "--headless"},
       "this option is for the window, not --headless: --fullscreen"},
      {{"--script", "s"}, "this option needs --headless: --script"},
      {{"--no-mouse"}, "this option needs --headless: --no-mouse"},
  };
  for (const bad &c : cases) {
    std::string what;
    for (const std::string &a : c.args) what += "[" + a + "] ";
    expect_refused(run_program(c.args), "quaffomat: " + std::string(c.line) + " (see --help)",
                   what);
  }
}

TEST(BadInput, FilesItCannotReadOrWriteAreRefusedBeforeAnythingRuns) {
  std::string nowhere = testsupport::fresh_path("no-such-folder");
  struct bad {
    std::vector<std::string> args;
    std::string line;
  };
  std::vector<bad> cases = {
      {{"--headless", "--script", "/"}, "cannot read the script /: Is a directory"},
      {{"--headless", "--trace", nowhere + "/t"},
       "cannot write the trace file " + nowhere + "/t: No such file or directory"},
      {{"--headless", "--trace", "/"}, "cannot write the trace file /: Is a directory"},
      {{"--headless", "--wav", nowhere + "/w.wav"},
       "cannot write the sound file " + nowhere + "/w.wav: No such file or directory"},
      {{"--headless", "--wav", "/"}, "cannot write the sound file /: Is a directory"},
      {{"--headless", "--gif", nowhere + "/p.gif"},
       "cannot write the GIF " + nowhere + "/p.gif: No such file or directory"},
  };
  // The window's trace too, before any display is looked for.
  if (QUAFFOMAT_HAS_WINDOW)
    cases.push_back({{"--trace", nowhere + "/t"},
                     "cannot write the trace file " + nowhere + "/t: No such file or directory"});
  for (const bad &c : cases) expect_refused(run_program(c.args), "quaffomat: " + c.line, c.line);
}

// Whatever bytes a script holds, the first bad line is named in one line.
TEST(BadInput, AScriptOfGarbageIsNamedByItsFirstBadLine) {
  struct bad {
    std::string script;
    std::string line;
  };
  const bad cases[] = {
      {std::string("push On\n\0\x01\xff\n", 12), "script line 2: unknown command \"\0\x01\xff\""},
      {"\xef\xbb\xbfpush On\n", "script line 1: unknown command \"\xef\xbb\xbfpush\""},
      {"push On\r\npasses 5\r\nwait -1\r\n", "script line 3: MS -1 is out of range 0..1000000000"},
      {"press 1 2 " + std::string(100000, '9') + "\n",
       "script line 1: extra argument \"" + std::string(100000, '9') + "\": press X Y"},
      {"passes " + std::string(100000, '9') + "\n",
       "script line 1: N " + std::string(100000, '9') + " is out of range 0..1000000000"},
  };
  for (const bad &c : cases) {
    run_result r = run_program({"--headless", "--script", "-"}, c.script);
    EXPECT_EQ(r.status, 2) << c.line.substr(0, 60);
    EXPECT_EQ(r.err, c.line + "\n") << c.line.substr(0, 60);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
