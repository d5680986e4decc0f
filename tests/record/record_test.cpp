// A session recorded with --record and replayed with --headless --script:
// the same trace to the byte and the same final picture, checked by the
// recording's end line; a recording that does not match what the replay does
// fails loudly; the recording never overwrites what the run reads or writes.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

using testsupport::fresh_path;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::run_result;
using testsupport::write_file;

// Clicks on every kind of button, a refused code, a half-typed code that
// times out, a purchase with change, the clock moved by the script (across an
// hour at once, and within a minute, so that the minute turns seconds later),
// the operator setting the minutes and saving, the sound off and on.
const std::string session =
    "wait 3000\n"
    "push Change\n"
    "type 12\npush Enter\n"
    "type 1\npasses 100001\n"
    "type 100\npush 20p\npush 10p\nwait 8000\n"
    "clock 10:15:40\nwait 1000\nclock 10:15:57\nwait 5000\n"
    "type 6082\npush Up\npush Up\npush Up\npush Up\npush Up\npush Up\n"
    "type 30\npush Enter\npush Up\npush Up\npush Enter\n"
    "move 300 300\npush Off\npush On\npasses 12000\n";

struct recorded {
  run_result run;
  std::string trace, recording;
};

// Runs a script headless with a trace and a recording.
recorded record(const std::string &script, std::vector<std::string> args = {}) {
  std::string script_path = fresh_path("session.script"), trace = fresh_path("session.trace"),
              recording = fresh_path("recorded.script");
  write_file(script_path, script);
  args.insert(args.end(),
              {"--headless", "--script", script_path, "--trace", trace, "--record", recording});
  recorded r{run_program(args), "", ""};
  r.trace = read_file(trace);
  r.recording = read_file(recording);
  return r;
}

// The recording's lines that are commands, not comments.
std::vector<std::string> commands(const std::string &recording) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < recording.size()) {
    size_t end = recording.find('\n', p);
    std::string line = recording.substr(p, end - p);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    p = end == std::string::npos ? recording.size() : end + 1;
  }
  return lines;
}

// The recording's last line.
std::string endline(const std::string &recording) {
  size_t from = recording.rfind('\n', recording.size() - 2);
  return recording.substr(from + 1);
}

TEST(Record, AReplayGivesTheSameTraceAndPictureAndRecordsItselfAgain) {
  struct kind {
    const char *what;
    std::string script;
    std::vector<std::string> args;
    bool moves_clock;  // the script sets the clock: the recording has clock lines
    int status = 0;
    const char *signal_line = nullptr;  // the recording's, for a session a signal ended
  };
  const std::string tea = "type 100\npush 20p\npush 10p\n";
  const kind kinds[] = {
      {"ended by QUIT!!", session + "push QUIT!!\n", {"--clock", "09:05:50"}, true},
      // the last pass is the one where the script ran out; the local time
      {"ended by the script", session, {}, true},
      {"of no pass at all", "", {"--clock", "09:05:50"}, false},
      // the signal cuts a pause of the serving short: the replay's must come
      // inside the same pause
      {"ended by a signal while serving",
       tea + "signal TERM 5000\nwait 8000\n",
       {"--clock", "09:05:50"},
       false,
       143,
       "signal TERM 5000"},
      // it comes in a pass and is seen by the loop at the next, the moment
      // given to the microsecond
      {"ended by a signal at rest",
       "wait 3000\nsignal INT 4321\nwait 5000\n",
       {"--clock", "09:05:50"},
       false,
       130,
       "signal INT 4321.200"},
  };
  for (const kind &k : kinds) {
    SCOPED_TRACE(k.what);
    recorded first = record(k.script, k.args);
    ASSERT_EQ(first.run.status, k.status) << first.run.err;
    std::vector<std::string> lines = commands(first.recording);
    ASSERT_GE(lines.size(), 1u) << first.recording;
    EXPECT_EQ(lines[0].rfind("startclock ", 0), 0u) << first.recording;
    EXPECT_EQ(first.recording.find("wait"), std::string::npos) << first.recording;
    EXPECT_EQ(first.recording.find("\nclock ") != std::string::npos, k.moves_clock)
        << first.recording;
    // e.g. "# end: 178038 passes, picture f77b25a96d61ef9d"
    std::string end = endline(first.recording);
    EXPECT_EQ(end.rfind("# end: ", 0), 0u) << end;
    EXPECT_NE(end.find(" passes, picture "), std::string::npos) << end;
    if (k.signal_line != nullptr)
      EXPECT_NE(first.recording.find(std::string("\n") + k.signal_line + "\n"), std::string::npos)
          << first.recording;
    else
      EXPECT_EQ(first.recording.find("\nsignal "), std::string::npos) << first.recording;

    recorded replay = record(first.recording);
    ASSERT_EQ(replay.run.status, k.status) << replay.run.err;
    EXPECT_EQ(replay.run.err, "");
    EXPECT_EQ(replay.run.out, first.run.out);
    EXPECT_EQ(replay.trace, first.trace);
    // What the replay's loop saw is what the session's saw, pass for pass.
    EXPECT_EQ(replay.recording, first.recording);
  }
}

TEST(Record, ACutShortRecordingReplaysUpToWhatTheSessionDidLast) {
  // A code typed and left to time out, 40 s later, with the pointer still;
  // then a second signal while the run ends stops the program where it is,
  // the recording without its last lines.
  recorded first = record("wait 3000\ntype 1\npasses 110000\nsignal TERM 47000\nsignal INT 47000\n",
                          {"--clock", "09:05:50"});
  ASSERT_EQ(first.run.status, 128 + SIGINT) << first.run.err;
  ASSERT_EQ(first.recording.find("# end:"), std::string::npos) << first.recording;
  // the time-out reveals the ready message again
  ASSERT_NE(first.trace.find("reveal \"Ready To Vend"), std::string::npos) << first.trace;

  recorded replay = record(first.recording);
  ASSERT_EQ(replay.run.status, 0) << replay.run.err;
  EXPECT_EQ(replay.trace, first.trace);
}

TEST(Record, AReplayThatEndsOtherwiseSaysSoAndFails) {
  recorded first = record(session + "push QUIT!!\n", {"--clock", "09:05:50"});
  ASSERT_EQ(first.run.status, 0) << first.run.err;
  const std::string &rec = first.recording;
  std::string end = endline(rec);
  std::string passes = end.substr(7, end.find(' ', 7) - 7);
  std::string picture = end.substr(end.size() - 17, 16);

  auto replaced = [&rec](const std::string &from, const std::string &to) {
    std::string text = rec;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  std::string more = std::to_string(std::stoll(passes) + 1);
  std::string other = picture;
  other[0] = other[0] == '0' ? '1' : '0';
  struct tampered {
    const char *what;
    std::string recording;
    std::string ran, expected;  // the figures the message names
  };
  const tampered cases[] = {
      {"a pass more", replaced(end, "# end: " + more + " passes, picture " + picture + "\n"),
       passes + " passes, picture " + picture, more + " passes, picture " + picture},
      {"another picture", replaced(picture, other), passes + " passes, picture " + picture,
       passes + " passes, picture " + other},
      // Change, clicked at its centre: its picture of the coins never shows
      {"a click left out", replaced("press 367 435\nrelease 367 435\n", ""), "",
       passes + " passes, picture " + picture},
  };
  for (const tampered &t : cases) {
    SCOPED_TRACE(t.what);
    std::string path = fresh_path("tampered.script");
    write_file(path, t.recording);
    run_result r = run_program({"--headless", "--script", path});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind("quaffomat: the run does not end as recorded", 0), 0u) << r.err;
    if (!t.ran.empty()) {
      EXPECT_NE(r.err.find(": " + t.ran + ";"), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("recorded: " + t.expected + "\n"), std::string::npos) << r.err;
  }
}

TEST(Record, TheRecordingNeverTakesTheScriptOrAnotherOutputAndAFailedWriteIsAnError) {
  std::string script = fresh_path("mine.script"), trace = fresh_path("mine.trace");
  write_file(script, "push On\n");
  struct refused {
    std::vector<std::string> args;
    std::string err;
  };
  const refused cases[] = {
      {{"--script", script, "--record", script},
       "quaffomat: --script and --record name the same file: " + script + "\n"},
      {{"--script", script, "--trace", trace, "--record", trace},
       "quaffomat: --trace and --record name the same file: " + trace + "\n"},
      {{"--record", fresh_path("none") + "/rec.script"}, "No such file or directory\n"},
  };
  for (const refused &c : cases) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result r = run_program(args);
    EXPECT_EQ(r.status, 2) << c.err;
    ASSERT_GE(r.err.size(), c.err.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_file(script), "push On\n");

  // A recording that cannot be written ends the run, as a lost trace does.
  run_result r = run_program({"--headless", "--script", script, "--record", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quaffomat: cannot write the recording /dev/full: No space left on device\n");
}

}  // namespace
