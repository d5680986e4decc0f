// SIGTERM, SIGINT and SIGHUP end the run as QUIT!! does, whenever they come:
// the farewell, the trace whole up to the signal, the sound file finished,
// and exit status 128 + the signal. A second signal while ending stops the
// program at once. The script's `signal` lines deliver them at an exact
// moment of virtual time; a signal from outside comes whenever it comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/captures.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

using testsupport::run_result;
using testsupport::trace_line;

// A white coffee with two sugars paid with £1: the change is counted out
// coin by coin, then the drink is served.
const std::string purchase =
    "type 206\npush \xC2\xA3"
    "1\nwait 20000\n";

bool is_farewell(const std::string &out) {
  return out.rfind("Thanks for using Quaffomat\n", 0) == 0 &&
         out.find("bribe...\n\n") == out.size() - 10;
}

TEST(Signals, EndTheRunAsQuitDoesWheneverTheyCome) {
  run_result whole = testsupport::run_script(purchase, {"--clock", "09:05"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  int64_t coins = -1, pour = -1;
  for (const trace_line &t : whole.trace) {
    if (t.text == "tone 200" && coins < 0) coins = t.ms;
    if (t.text == "tone 40") pour = t.ms;
  }
  ASSERT_GT(coins, 0);
  ASSERT_GT(pour, coins);
  struct moment {
    const char *during;
    int64_t ms;
  };
  const moment moments[] = {
      {"the power-on scroll", 1000},
      {"the change count-down", coins + 50},
      {"the pour", pour + 1000},
      {"the idle passes after it", pour + 6000},
  };
  struct sig {
    const char *name;
    int number;
  };
  const sig signals[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
  for (const moment &m : moments) {
    for (const sig &s : signals) {
      std::string what = std::string("SIG") + s.name + " during " + m.during;
      std::string wav = testsupport::fresh_path("signal.wav");
      run_result r =
          testsupport::run_script(purchase + "signal " + s.name + " " + std::to_string(m.ms) + "\n",
                                  {"--clock", "09:05", "--wav", wav});
      EXPECT_EQ(r.status, 128 + s.number) << what;
      EXPECT_TRUE(is_farewell(r.out)) << what;
      EXPECT_EQ(r.err, "") << what;
      // the trace: everything up to the signal as in the whole run, then
      // only what ending takes, with no time passing
      size_t before = 0;
      while (before < whole.trace.size() && whole.trace[before].ms < m.ms) before++;
      ASSERT_GE(r.trace.size(), before) << what;
      ASSERT_FALSE(r.trace.empty()) << what;
      for (size_t i = 0; i < before; i++) EXPECT_EQ(r.trace[i].text, whole.trace[i].text) << what;
      EXPECT_LE(r.trace.back().ms, m.ms + 1) << what;
      std::vector<trace_line> tones = r.lines("tone ");
      if (!tones.empty()) {
        EXPECT_EQ(tones.back().text, "tone off") << what;  // the speaker is left silent
      }
      // the sound file: finished, and as long as the run was
      testsupport::sound sound = testsupport::read_sound(wav, false);
      EXPECT_TRUE(sound.ok) << what;
      EXPECT_NEAR(static_cast<double>(sound.frames), static_cast<double>(m.ms) * 48, 48) << what;
      unlink(wav.c_str());
    }
  }
}

TEST(Signals, ASecondSignalWhileEndingStopsTheProgramAtOnce) {
  // The sound and the animation, written whole, are in a folder of their own.
  std::string folder = testsupport::fresh_path("twice");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string wav = folder + "/twice.wav", gif = folder + "/twice.gif";
  run_result r = testsupport::run_script(purchase + "signal TERM 9000\nsignal INT 9000\n",
                                         {"--clock", "09:05", "--wav", wav, "--gif", gif});
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(r.out, "");  // no farewell: it never got there
  // Neither is left half-written, under its name or a temporary one.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

// The real program running on its own, a script of eleven days ahead of it.
struct running {
  std::string script = testsupport::fresh_path("long.script"),
              trace = testsupport::fresh_path("long.trace"), out = testsupport::fresh_path("out");
  pid_t pid = -1;

  running() {
    testsupport::write_file(script, "wait 1000000000\n");
    pid = testsupport::start_program(
        {"--headless", "--clock", "09:05", "--script", script, "--trace", trace}, "/dev/null", out,
        "/dev/null");
  }
  ~running() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (const std::string &f : {script, trace, out}) unlink(f.c_str());
  }

  // Waits (up to a minute) until the trace, as the program writes it, holds
  // the ready message.
  bool ready() {
    for (int i = 0; i < 6000; i++) {
      if (testsupport::read_file(trace).find("message \"Ready To Vend") != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  int wait_status() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
};

// Every line whole: a time, a space, an event, a line end.
bool whole_lines(const std::string &text) {
  if (text.empty() || text.back() != '\n') return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t digits = at;
    while (digits < end && text[digits] >= '0' && text[digits] <= '9') digits++;
    if (digits == at || digits >= end || text[digits] != ' ') return false;
    at = end + 1;
  }
  return true;
}

TEST(Signals, ASignalFromOutsideEndsTheRunWithTheTraceWhole) {
  running run;
  ASSERT_GT(run.pid, 0);
  // the trace is written as the run goes: it can be followed before the end
  ASSERT_TRUE(run.ready());
  kill(run.pid, SIGTERM);
  int status = run.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(is_farewell(testsupport::read_file(run.out)));
  EXPECT_TRUE(whole_lines(testsupport::read_file(run.trace)));
}

TEST(Signals, AKilledRunLeavesTheTraceUpToItsLastPass) {
  running run;
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(run.ready());
  kill(run.pid, SIGKILL);
  int status = run.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status));
  // (the kernel may cut short the one write the kill lands in)
  std::string trace = testsupport::read_file(run.trace);
  trace.erase(trace.rfind('\n') + 1);
  EXPECT_TRUE(whole_lines(trace));
  EXPECT_EQ(trace.rfind("0 palette 58 63 40 19\n", 0), 0u);
  EXPECT_NE(trace.find("message \"Ready To Vend"), std::string::npos);
}

// Whether the process catches sig by now (Linux's account of it).
bool catches(pid_t pid, int sig) {
  std::string status = testsupport::read_file("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("SigCgt:");
  return at != std::string::npos &&
         (std::stoull(status.substr(at + 7), nullptr, 16) >> (sig - 1) & 1) != 0;
}

// A script read from a pipe whose writer keeps it open, named or on standard
// input, may never end: a signal ends the program there at once, with one
// line, 128 + the signal and no file left behind; the machine never starts.
TEST(Signals, ASignalWhileTheScriptIsReadEndsTheProgramAtOnce) {
  std::string fifo = testsupport::fresh_path("script.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct reading {
    const char *what;
    bool from_stdin;
    int sig;
    const char *name;
  };
  const reading readings[] = {{"a FIFO", false, SIGTERM, "TERM"},
                              {"standard input", true, SIGINT, "INT"}};
  for (const reading &r : readings) {
    // the writer: part of a script, then nothing, the pipe held open
    int writer = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "push On\n", 8), 8);
    std::string trace = testsupport::fresh_path("trace"), rec = testsupport::fresh_path("rec"),
                out = testsupport::fresh_path("out"), err = testsupport::fresh_path("err");
    pid_t pid = testsupport::start_program(
        {"--headless", "--script", r.from_stdin ? "-" : fifo, "--trace", trace, "--record", rec},
        r.from_stdin ? fifo : "/dev/null", out, err);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 1000 && !catches(pid, r.sig); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, r.sig);
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (kill(pid, 0) == 0) {
      ADD_FAILURE() << r.what << ": still reading 10 s after the signal";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + r.sig) << r.what;
    EXPECT_EQ(testsupport::read_file(err), std::string("quaffomat: SIG") + r.name +
                                               " came while the script was being read: the "
                                               "machine did not start\n")
        << r.what;
    EXPECT_EQ(testsupport::read_file(out), "") << r.what;
    EXPECT_NE(access(trace.c_str(), F_OK), 0) << r.what;
    EXPECT_NE(access(rec.c_str(), F_OK), 0) << r.what;
    unlink(out.c_str());
    unlink(err.c_str());
  }
  unlink(fifo.c_str());
}

}  // namespace
