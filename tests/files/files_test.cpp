// The files a run reads and writes: no output may be an input or another
// output (refused before anything is touched, exit status 2), and an output
// that cannot be written in full is a failure (one line naming the file and
// the reason, exit status 1), never a success.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/screen.h"

namespace {

using testsupport::run_program;
using testsupport::run_result;

// A folder of its own holding the user's script and an old trace.
struct folder {
  std::string dir = testsupport::fresh_path("files");
  std::string script = dir + "/s.txt", trace = dir + "/old.txt";
  const std::string script_text = "push On\npush Off\n", trace_text = "the trace of yesterday\n";

  folder() {
    mkdir(dir.c_str(), 0755);
    testsupport::write_file(script, script_text);
    testsupport::write_file(trace, trace_text);
    link(trace.c_str(), (dir + "/hard.txt").c_str());
    symlink(script.c_str(), (dir + "/soft.txt").c_str());
  }
  ~folder() {
    for (const char *name : {"s.txt", "old.txt", "hard.txt", "soft.txt", "new.txt", "p.png"})
      unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
  }
  // Nothing in the folder changed, and nothing came into it.
  bool untouched() const {
    int entries = 0;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) entries += e->d_name[0] != '.';
      closedir(d);
    }
    return entries == 4 && testsupport::read_file(script) == script_text &&
           testsupport::read_file(trace) == trace_text;
  }
};

// A script of n screenshots into folder, 1.png to n.png.
std::string many_shots(const std::string &folder, int n) {
  std::string script;
  for (int i = 1; i <= n; i++)
    script += "screenshot " + folder + "/" + std::to_string(i) + ".png\n";
  return script;
}

TEST(Files, NoOutputIsAnInputOrAnotherOutput) {
  folder f;
  const std::string &s = f.script, &t = f.trace, d = f.dir;
  struct clash {
    std::vector<std::string> args;
    std::string script;  // written over s.txt's text when not empty
    std::string line;
  };
  const clash cases[] = {
      {{"--script", s, "--trace", s},
       "",
       "quaffomat: --script and --trace name the same file: " + s},
      {{"--script", s, "--wav", s}, "", "quaffomat: --script and --wav name the same file: " + s},
      {{"--script", s, "--gif", s}, "", "quaffomat: --script and --gif name the same file: " + s},
      // the same file under another name: a symbolic link, a hard link
      {{"--script", s, "--trace", d + "/soft.txt"},
       "",
       "quaffomat: --script and --trace name the same file: " + d + "/soft.txt"},
      {{"--script", s, "--trace", t, "--wav", d + "/hard.txt"},
       "",
       "quaffomat: --trace and --wav name the same file: " + d + "/hard.txt"},
      // a file that is not there yet, named twice
      {{"--script", s, "--wav", d + "/new.txt", "--gif", d + "/./new.txt"},
       "",
       "quaffomat: --wav and --gif name the same file: " + d + "/./new.txt"},
      {{"--script", s},
       "push On\nscreenshot " + s + "\n",
       "script line 2: the screenshot and --script name the same file: " + s},
      {{"--script", s, "--trace", t},
       "screenshot " + t + "\n",
       "script line 1: the screenshot and --trace name the same file: " + t},
      {{"--script", s},
       "screenshot " + d + "/p.png\npush On\nscreenshot " + d + "/p.png\n",
       "script line 3: the screenshot and script line 1 name the same file: " + d + "/p.png"},
      // of several clashes, the first line that names a file named before it
      {{"--script", s},
       "screenshot " + d + "/p.png\nscreenshot " + d + "/q.png\nscreenshot " + d +
           "/q.png\nscreenshot " + d + "/p.png\n",
       "script line 3: the screenshot and script line 2 name the same file: " + d + "/q.png"},
      {{"--script", s, "--wav", d + "/q.png"},
       "screenshot " + d + "/p.png\nscreenshot " + d + "/p.png\nscreenshot " + d + "/q.png\n",
       "script line 2: the screenshot and script line 1 name the same file: " + d + "/p.png"},
      {{"--script", s, "--wav", d + "/q.png"},
       "screenshot " + d + "/q.png\nscreenshot " + d + "/p.png\nscreenshot " + d + "/p.png\n",
       "script line 1: the screenshot and --wav name the same file: " + d + "/q.png"},
      // among thousands of files
      {{"--script", s},
       many_shots(d, 20000) + "screenshot " + d + "/7.png\n",
       "script line 20001: the screenshot and script line 7 name the same file: " + d + "/7.png"},
  };
  for (const clash &c : cases) {
    if (!c.script.empty()) testsupport::write_file(s, c.script);
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result r = run_program(args);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.err, c.line + "\n");
    EXPECT_EQ(r.out, "") << c.line;
    if (!c.script.empty()) {
      EXPECT_EQ(testsupport::read_file(s), c.script) << c.line;
      testsupport::write_file(s, f.script_text);
    }
    EXPECT_TRUE(f.untouched()) << c.line;
  }
  // A device is no one's file: the trace and the sound may both go nowhere.
  run_result r =
      run_program({"--headless", "--script", s, "--trace", "/dev/null", "--wav", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// What cannot be written in full ends the run with one line and status 1;
// what is found unwritable before the run is refused with status 2.
TEST(Files, AWriteThatFailsIsAFailure) {
  folder f;
  struct loss {
    std::vector<std::string> args;
    std::string script;
    int status;
    std::string line;
  };
  const std::string full = ": No space left on device";
  const loss cases[] = {
      {{"--trace", "/dev/full"},
       "push On\n",
       1,
       "quaffomat: cannot write the trace file /dev/full" + full},
      {{"--wav", "/dev/full"},
       "push On\n",
       2,
       "quaffomat: cannot write the sound file /dev/full" + full},
      {{"--gif", "/dev/full"}, "push On\n", 2, "quaffomat: cannot write the GIF /dev/full" + full},
      {{},
       "push On\nscreenshot /dev/full\npush Off\n",
       1,
       "script line 2: cannot write the screenshot /dev/full" + full},
  };
  for (const loss &c : cases) {
    testsupport::write_file(f.script, c.script);
    std::vector<std::string> args = {"--headless", "--script", f.script};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result r = run_program(args);
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(r.err, c.line + "\n");
  }
  // the script ends at the screenshot that failed: Off is never pushed
  testsupport::write_file(f.script, "push On\nscreenshot /dev/full\npush Off\n");
  run_result r = run_program({"--headless", "--script", f.script, "--trace", f.trace});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testsupport::read_file(f.trace).find("Sound Off"), std::string::npos);
  EXPECT_NE(testsupport::read_file(f.trace).find("Sound On"), std::string::npos);
  testsupport::write_file(f.script, f.script_text);
  testsupport::write_file(f.trace, f.trace_text);
}

// A name near the longest a folder takes (255 bytes) still leaves room for
// the temporary file each capture is written to first.
TEST(Files, CapturesUnderTheLongestNamesAreWrittenWhole) {
  std::string dir = testsupport::fresh_path("long");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string name = dir + "/" + std::string(246, 'n');
  run_result r = testsupport::run_script("push On\nscreenshot " + name + ".png\n",
                                         {"--wav", name + ".wav", "--gif", name + ".gif"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> entries;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        entries.push_back(e->d_name);
    closedir(d);
  }
  std::sort(entries.begin(), entries.end());
  std::string base(246, 'n');
  EXPECT_EQ(entries, (std::vector<std::string>{base + ".gif", base + ".png", base + ".wav"}));
  for (const std::string &e : entries) unlink((dir + "/" + e).c_str());
  rmdir(dir.c_str());
}

}  // namespace
