// The script language: what good lines become, and how every kind of bad line
// is reported before anything runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "support/run.h"

namespace {

using plat::script::op;

// Checks the script parser at two levels. The first tests call the parser directly with this small
// button table and compare the commands it returns, or the line and reason of its error. The later
// ones hand bad scripts to the real program and check its exit status, its message and that no
// button was pushed. The table holds labels as code page 437 bytes, while the scripts are UTF-8,
// so a push of the pound button also exercises the conversion. Its literal is split after \x9C
// because a hex escape would otherwise take in the following 1.
const plat::button_spot spots[] = {{"1", 20, 20},
                                   {"2", 50, 20},
                                   {"\x9C"
                                    "1",
                                    245, 42},
                                   {"QUIT!!", 580, 445},
                                   {"Enter", 65, 110}};

// The 5 is the number of entries in spots and has to change with the table. Labels outside it,
// such as "3", are errors here even where the real machine has such a button.
plat::script::parsed parse(const std::string &text) { return plat::script::parse(text, spots, 5); }

// The fields of a command that expect_steps compares. The unit of count depends on the kind:
// milliseconds for wait, microseconds for signal, seconds since midnight for clock and startclock,
// a number of passes for passes and end. Text, signal number, digit buttons and picture are not
// covered, so tests that care about them check them separately.
struct step {
  op kind;
  int line, x, y;
  int64_t count;
};

// The assertions here return from this helper only; the calling test carries on with its next
// statement.
void expect_steps(const std::string &text, const std::vector<step> &want) {
  plat::script::parsed p = parse(text);
  ASSERT_EQ(p.error_line, 0) << p.error;
  // Has to stop the comparison on a mismatch, since the loop indexes p.commands by the length of
  // want.
  ASSERT_EQ(p.commands.size(), want.size()) << text;
  for (size_t i = 0; i < want.size(); i++) {
    const plat::script::command &c = p.commands[i];
    EXPECT_EQ(c.kind, want[i].kind) << text << " #" << i;
    EXPECT_EQ(c.line, want[i].line) << text << " #" << i;
    EXPECT_EQ(c.x, want[i].x) << text << " #" << i;
    EXPECT_EQ(c.y, want[i].y) << text << " #" << i;
    EXPECT_EQ(c.count, want[i].count) << text << " #" << i;
  }
}

TEST(ScriptParse, ClicksAndPushesBecomePressesAndReleases) {
  expect_steps("click 0 479\n", {{op::press, 1, 0, 479, 0}, {op::release, 1, 0, 479, 0}});
  // labels are matched as printed, "£" in UTF-8 against code page 437's 0x9C
  expect_steps(
      "push \xC2\xA3"
      "1\npush QUIT!!\n",
      {{op::press, 1, 245, 42, 0},
       {op::release, 1, 245, 42, 0},
       {op::press, 2, 580, 445, 0},
       {op::release, 2, 580, 445, 0}});
  expect_steps("press 639 0\nrelease 1 2\nmove 3 4\n",
               {{op::press, 1, 639, 0, 0}, {op::release, 2, 1, 2, 0}, {op::move, 3, 3, 4, 0}});
}

// A line of digits stays one command however long it is, with the centre of
// each digit's button beside it; the runner presses and releases them in turn.
TEST(ScriptParse, TypingIsOneCommandWithTheDigitsButtons) {
  // The digits repeat and change order, so a parser that split the line or merged equal digits
  // would fail the size or text check.
  plat::script::parsed p = parse("type 2112\n");
  ASSERT_EQ(p.error_line, 0) << p.error;
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0].kind, op::type);
  EXPECT_EQ(p.commands[0].text, "2112");
  EXPECT_EQ(p.digits[1].x, 20);
  // The digits table is indexed by the digit itself, not by its place in the text: place 2 of
  // "2112" is a 1, which would give x 20 instead of 50.
  EXPECT_EQ(p.digits[2].x, 50);
  EXPECT_EQ(p.digits[2].y, 20);
}

TEST(ScriptParse, SignalsAreSetForTheirTime) {
  // the moment in microseconds: a recording gives it to the microsecond
  expect_steps("signal TERM 5000\nsignal HUP 0\nsignal INT 4321.2\nsignal INT 0.025\n",
               {{op::signal, 1, 0, 0, 5000000},
                {op::signal, 2, 0, 0, 0},
                {op::signal, 3, 0, 0, 4321200},
                {op::signal, 4, 0, 0, 25}});
  // expect_steps does not look at sig, so the mapping from name to signal number is checked on its
  // own.
  EXPECT_EQ(parse("signal INT 7\n").commands[0].sig, SIGINT);
  EXPECT_EQ(parse("signal HUP 7\n").commands[0].sig, SIGHUP);
}

TEST(ScriptParse, CountsTimesCommentsAndBlankLines) {
  expect_steps(
      "# a comment\n\n   \t\npasses 0  # none at all\r\nwait 1000000000\r\n"
      "clock 23:59:59\nclock 07:05\n",
      {{op::passes, 4, 0, 0, 0},
       {op::wait, 5, 0, 0, 1000000000},
       {op::clock, 6, 0, 0, 86399},
       {op::clock, 7, 0, 0, 25500}});
  // A # inside a word belongs to the file name; the one after a space starts a comment. The text
  // also has no final line end, so the last line must be taken without one.
  plat::script::parsed p = parse("screenshot out/a#b.png # the panel");
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0].kind, op::screenshot);
  EXPECT_EQ(p.commands[0].text, "out/a#b.png");
  EXPECT_TRUE(parse("").commands.empty());
  EXPECT_EQ(parse("# nothing\n\n").error_line, 0);
}

TEST(ScriptParse, ARecordingStartsWithItsClockAndEndsWithItsFigures) {
  // Kept without a line end so that trailing blanks can be added below. The picture mixes upper
  // and lower case hex digits, and both must be read.
  const std::string end = "# end: 3 passes, picture 0123456789abcDEF";
  // After the end line, blank lines and comments are still accepted. Its count is the 3 passes it
  // states, and 09:05 gives 9 * 3600 + 5 * 60 = 32700.
  expect_steps("startclock 09:05\n# a comment\npasses 3\n" + end + " \r\n\n# after it\n",
               {{op::startclock, 1, 0, 0, 32700}, {op::passes, 3, 0, 0, 3}, {op::end, 4, 0, 0, 3}});
  plat::script::parsed p = parse(end + "\n");
  ASSERT_EQ(p.commands.size(), 1u) << p.error;
  EXPECT_EQ(p.commands[0].picture, 0x0123456789abcdefULL);
  // only a line beginning "# end:" is the end line
  EXPECT_TRUE(parse("# end of the tea\n#end: 3\n  # end: 3\npasses 1 # end: 3\n").error.empty());
}

TEST(ScriptParse, AFailedLineLeavesNoCommands) {
  plat::script::parsed p = parse("push 1\n\n# fine so far\npush 3\n");
  EXPECT_EQ(p.error_line, 4);
  EXPECT_EQ(p.error, "no button is labelled \"3\"");
  EXPECT_TRUE(p.commands.empty());
}

// Through the real program: the message, exit status 2, and nothing run.
TEST(ScriptErrors, EveryBadLineIsNamedWithItsReason) {
  struct bad {
    std::string script;
    // Without the line end, which the loop adds when it compares.
    std::string message;
  };
  // Many cases sit one step past a limit: 640, 480, 1000000001, a fourth decimal in a signal's
  // time, 65537 spaces. Numbers are echoed as written, even one too long for 64 bits, and -1
  // counts as out of range rather than not a number. The raw string expects a stray 0x9C byte to
  // be shown as the four characters \x9C.
  const bad cases[] = {
      {"jump 1 2\n", "script line 1: unknown command \"jump\""},
      {"Press 1 2\n", "script line 1: unknown command \"Press\""},
      {"press 1\n", "script line 1: missing argument: press X Y"},
      {"click\n", "script line 1: missing argument: click X Y"},
      {"move 1 2 3\n", "script line 1: extra argument \"3\": move X Y"},
      {"release a 2\n", "script line 1: X is not a number: \"a\""},
      {"press 1 2.5\n", "script line 1: Y is not a number: \"2.5\""},
      {"press 640 0\n", "script line 1: X 640 is out of range 0..639"},
      {"press 0 480\n", "script line 1: Y 480 is out of range 0..479"},
      {"click -1 0\n", "script line 1: X -1 is out of range 0..639"},
      {"passes\n", "script line 1: missing argument: passes N"},
      {"passes 1000000001\n", "script line 1: N 1000000001 is out of range 0..1000000000"},
      {"passes 99999999999999999999999\n",
       "script line 1: N 99999999999999999999999 is out of range 0..1000000000"},
      {"wait 1s\n", "script line 1: MS is not a number: \"1s\""},
      {"wait 10 20\n", "script line 1: extra argument \"20\": wait MS"},
      {"push\n", "script line 1: missing argument: push LABEL"},
      {"push \xC2\xA3"
       "2\n",
       "script line 1: no button is labelled \"\xC2\xA3"
       "2\""},
      {"push quit!!\n", "script line 1: no button is labelled \"quit!!\""},
      {"push \x9C"
       "1\n",
       R"(script line 1: no button is labelled "\x9C1")"},
      {"type 12a\n", "script line 1: type takes digits only, not \"12a\""},
      {"type\n", "script line 1: missing argument: type DIGITS"},
      {"clock 24:00\n", "script line 1: bad time \"24:00\": clock takes HH:MM or HH:MM:SS"},
      {"clock 7:30\n", "script line 1: bad time \"7:30\": clock takes HH:MM or HH:MM:SS"},
      {"clock 12:00:60\n", "script line 1: bad time \"12:00:60\": clock takes HH:MM or HH:MM:SS"},
      {"screenshot\n", "script line 1: missing argument: screenshot FILE"},
      {"screenshot a.png b.png\n", "script line 1: extra argument \"b.png\": screenshot FILE"},
      {"push On\nstartclock 09:05\n",
       "script line 2: startclock must come before every other command"},
      {"startclock 9:05\n", "script line 1: bad time \"9:05\": startclock takes HH:MM or HH:MM:SS"},
      {"# end: 3 passes\n",
       "script line 1: bad end line: it must read \"# end: N passes, picture HHHHHHHHHHHHHHHH\""},
      {"# end: 3 passes, picture 0123456789abcdeg\n",
       "script line 1: bad end line: it must read \"# end: N passes, picture HHHHHHHHHHHHHHHH\""},
      {"# end: 3 passes, picture 0123456789abcdef0\n",
       "script line 1: bad end line: it must read \"# end: N passes, picture HHHHHHHHHHHHHHHH\""},
      {"# end: 10000000000000000000 passes, picture 0123456789abcdef\n",
       "script line 1: bad end line: it must read \"# end: N passes, picture HHHHHHHHHHHHHHHH\""},
      {"# end: 1 passes, picture 0123456789abcdef\n\npush On\n",
       "script line 3: nothing may follow the end line (line 1)"},
      {"# end: 1 passes, picture 0123456789abcdef\n# end: 1 passes, picture 0123456789abcdef\n",
       "script line 2: nothing may follow the end line (line 1)"},
      {"signal TERM\n", "script line 1: missing argument: signal NAME MS"},
      {"signal KILL 10\n", "script line 1: signal takes TERM, INT or HUP, not \"KILL\""},
      {"signal SIGTERM 10\n", "script line 1: signal takes TERM, INT or HUP, not \"SIGTERM\""},
      {"signal TERM -1\n", "script line 1: MS -1 is out of range 0..1000000000"},
      {"signal TERM 5.\n", "script line 1: MS is not a number: \"5.\""},
      {"signal TERM 5.0001\n", "script line 1: MS is not a number: \"5.0001\""},
      {"signal TERM .5\n", "script line 1: MS is not a number: \".5\""},
      {"signal TERM 2000000000.5\n",
       "script line 1: MS 2000000000.5 is out of range 0..1000000000"},
      {"type 1\n" + std::string(65537, ' ') + "\n", "script line 2: longer than 65536 bytes"},
      // the line number counts comments and blank lines; good lines before it never run
      {"push On\n# then\n\npush Off\nbogus\n", "script line 5: unknown command \"bogus\""},
  };
  for (const bad &c : cases) {
    testsupport::run_result r = testsupport::run_script(c.script);
    // The message labels a failure because it is unique enough to find the case, while the script
    // may be thousands of bytes long.
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, c.message + "\n") << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    // The trace must show no button either: some cases have a good push before the bad line, and
    // it must not have run.
    EXPECT_TRUE(r.lines("button").empty()) << c.message;
  }
}

TEST(ScriptErrors, UnreadableScriptAndUnwritableScreenshots) {
  std::string missing = testsupport::fresh_path("no-such-script");
  // Goes through run_program because run_script takes the text of a script, and here the path
  // itself must be the thing that fails.
  testsupport::run_result r = testsupport::run_program({"--headless", "--script", missing});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "quaffomat: cannot read the script " + missing + ": No such file or directory\n");
  EXPECT_EQ(r.out, "");

  // The parent folder is never created, so the file cannot be either. The push On before the
  // screenshot shows that the destination is checked before the first command runs.
  std::string nowhere = testsupport::fresh_path("no-such-folder") + "/shot.png";
  r = testsupport::run_script("push On\nscreenshot " + nowhere + "\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script line 2: cannot write the screenshot " + nowhere + ": no such folder\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.lines("button").empty());

  // The root folder exists on any such system, so this reaches the other reason, a destination
  // that is itself a folder, with nothing to set up.
  r = testsupport::run_script("screenshot /\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script line 1: cannot write the screenshot /: it is a folder\n");
}

}  // namespace
