// Bad input to the real program: a command line it does not understand, and
// files it cannot read or write. Each gets one line naming the problem on
// stderr and exit status 2, before anything runs; never a crash.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
      {{"--filter", "blur"}, "--filter takes nearest or sharp, not: blur"},
      {{"--headless", "--filter", "sharp"},
       "this option is for the window, not --headless: --filter"},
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
  // a link to no file: writing through it would make a file elsewhere
  std::string link = testsupport::fresh_path("link");
  ASSERT_EQ(symlink((nowhere + "/x").c_str(), link.c_str()), 0);
  std::string shot = testsupport::fresh_path("shot.script");
  testsupport::write_file(shot, "screenshot " + link + "\n");
  const std::string to_nothing = "it is a link to nothing";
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
      {{"--headless", "--trace", link}, "cannot write the trace file " + link + ": " + to_nothing},
      {{"--headless", "--record", link}, "cannot write the recording " + link + ": " + to_nothing},
      {{"--headless", "--wav", link}, "cannot write the sound file " + link + ": " + to_nothing},
      {{"--headless", "--gif", link}, "cannot write the GIF " + link + ": " + to_nothing},
  };
  // The window's trace too, before any display is looked for.
  if (QUAFFOMAT_HAS_WINDOW)
    cases.push_back({{"--trace", nowhere + "/t"},
                     "cannot write the trace file " + nowhere + "/t: No such file or directory"});
  for (const bad &c : cases) expect_refused(run_program(c.args), "quaffomat: " + c.line, c.line);
  expect_refused(run_program({"--headless", "--script", shot}),
                 "script line 1: cannot write the screenshot " + link + ": " + to_nothing,
                 "a screenshot");
  struct stat st {};
  EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));  // left as it was
  unlink(link.c_str());
  unlink(shot.c_str());
}

// Whatever bytes a script holds, the first bad line is named in one line, and
// what it echoes of the script is safe to print: control bytes, invalid UTF-8
// and the characters that reorder a line as \xNN, and at most 128 characters
// of a word, then an ellipsis.
TEST(BadInput, AScriptOfGarbageIsNamedByItsFirstBadLineInPrintableText) {
  std::string nines(128, '9');
  struct bad {
    std::string script;
    std::string line;
  };
  const bad cases[] = {
      {std::string("push On\n\0\x01\xff\n", 12),
       R"(script line 2: unknown command "\x00\x01\xFF")"},
      {"push On\r\npasses 5\r\nwait -1\r\n", "script line 3: MS -1 is out of range 0..1000000000"},
      // a terminal title set, a colour, the 8-bit CSI, a right-to-left override
      {"push \x1B]0;owned\x07\n", R"(script line 1: no button is labelled "\x1B]0;owned\x07")"},
      {"push \x1B[31mred\n", R"(script line 1: no button is labelled "\x1B[31mred")"},
      {"push \xC2\x9B"
       "31m\n",
       R"(script line 1: no button is labelled "\xC2\x9B31m")"},
      {"push \xE2\x80\xAEgnp.exe\n",
       R"(script line 1: no button is labelled "\xE2\x80\xAEgnp.exe")"},
      // invalid UTF-8: a lone continuation byte, an overlong slash, a cut sequence
      {"push \x80/\xC0\xAF/\xE2\x82\n",
       R"(script line 1: no button is labelled "\x80/\xC0\xAF/\xE2\x82")"},
      // printable UTF-8 stays as it is
      {"push \xC2\xA3"
       "3\n",
       "script line 1: no button is labelled \"\xC2\xA3"
       "3\""},
      {"press 1 2 " + std::string(100000, '9') + "\n", "script line 1: longer than 65536 bytes"},
      {"press 1 2 " + std::string(60000, '9') + "\n",
       "script line 1: extra argument \"" + nines + "\xE2\x80\xA6\": press X Y"},
      {"passes " + std::string(60000, '9') + "\n",
       "script line 1: N " + nines + "\xE2\x80\xA6 is out of range 0..1000000000"},
      {"push \x1B" + std::string(200, 'x') + "\n",
       "script line 1: no button is labelled \"\\x1B" + std::string(127, 'x') + "\xE2\x80\xA6\""},
      // a type line of 20 MB is refused as too long before it is taken apart
      {"push On\ntype " + std::string(20 << 20, '1') + "\n",
       "script line 2: longer than 65536 bytes"},
  };
  for (const bad &c : cases) {
    run_result r = run_program({"--headless", "--script", "-"}, c.script);
    EXPECT_EQ(r.status, 2) << c.line.substr(0, 60);
    EXPECT_EQ(r.err, c.line + "\n") << c.line.substr(0, 60);
    EXPECT_EQ(r.out, "");
  }
  // and what the command line echoes
  expect_refused(run_program({"\x1B]0;owned\x07"}),
                 R"(quaffomat: unknown option: \x1B]0;owned\x07 (see --help))", "an option");
}

// A script saved with a byte-order mark, and with CRLF line ends, runs.
TEST(BadInput, AByteOrderMarkAndCrlfLineEndsAreFine) {
  testsupport::run_result r = testsupport::run_script("\xEF\xBB\xBFpush On\r\npush Off\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines("button ").size(), 2u);
  EXPECT_EQ(r.lines("reveal \"Sound O").size(), 2u);
}

// A file name with a control byte in it is not the name of the file that
// would be written: such a line is refused, and nothing is written.
TEST(BadInput, AScreenshotNameWithAControlByteIsABadLine) {
  std::string folder = testsupport::fresh_path("shots");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  struct name {
    std::string bytes, shown;
  };
  const name names[] = {{std::string("a\0b.png", 7), R"(a\x00b.png)"},
                        {"a\x1B[2Jb.png", R"(a\x1B[2Jb.png)"},
                        {"a\x7F.png", R"(a\x7F.png)"},
                        {"a\x01.png", R"(a\x01.png)"},
                        // the C1 controls: the 8-bit CSI as UTF-8 and as a byte
                        {"a\xC2\x9B"
                         "2Jb.png",
                         R"(a\xC2\x9B2Jb.png)"},
                        {"a\x9B"
                         "2Jb.png",
                         R"(a\x9B2Jb.png)"},
                        {"a\xC2\x80.png", R"(a\xC2\x80.png)"},
                        {"a\xC2\x9F.png", R"(a\xC2\x9F.png)"},
                        {"a\x80.png", R"(a\x80.png)"},
                        // a sequence cut short leaves its 0x82 on its own
                        {"a\xE2\x82.png", R"(a\xE2\x82.png)"}};
  for (const name &n : names) {
    run_result r = testsupport::run_script("push On\nscreenshot " + folder + "/" + n.bytes + "\n");
    EXPECT_EQ(r.status, 2) << n.shown;
    EXPECT_EQ(r.err, "script line 2: the screenshot's file name holds a control byte: \"" + folder +
                         "/" + n.shown + "\"\n");
    EXPECT_TRUE(r.lines("button").empty());
  }
  DIR *dir = opendir(folder.c_str());
  int entries = 0;
  while (dirent *e = readdir(dir)) entries += e->d_name[0] != '.';
  closedir(dir);
  EXPECT_EQ(entries, 0);  // not "a", nor anything else
  // other UTF-8 is a name like any other (the euro sign holds the byte 0x82),
  // and so is a byte of another code page that is no control (Latin-1's é)
  for (const std::string name : {"caf\xC3\xA9-\xE2\x82\xAC.png", "caf\xE9.png", "a\xC2\xA0.png"}) {
    std::string path = folder + "/" + name;
    run_result r = testsupport::run_script("screenshot " + path + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << name;
    unlink(path.c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace
