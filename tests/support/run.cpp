// Running the real program, headless with a script or as it is, and taking
// back what it wrote.
#include "support/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs the program as a child process with its standard streams tied to files, and collects what
// it leaves there. run_script adds a script and a trace file and hands over to run_program, which
// calls start_program, waits for the child and then reads the output files. Files let the child
// write any amount to both outputs while the parent only waits, where a full pipe could block it.
extern char **environ;

namespace testsupport {

namespace {

// An entry without '=' is its own name: find gives npos, and substr then takes the whole string.
std::string name_of(const std::string &entry) { return entry.substr(0, entry.find('=')); }

// The test's environment without the machine's setting, with the changes of
// env applied.
std::vector<std::string> changed_environment(const environment &env) {
  std::vector<std::string> all;
  for (char **e = environ; *e != nullptr; e++) all.emplace_back(*e);
  environment changes = {"QUAFFOMAT_OPERATOR_CODE"};
  changes.insert(changes.end(), env.begin(), env.end());
  for (const std::string &change : changes) {
    std::string name = name_of(change);
    // Erasing before adding lets the last entry win: {"A=1", "A=2"} leaves only A=2, and a further
    // bare "A" leaves none.
    std::erase_if(all, [&](const std::string &e) { return name_of(e) == name; });
    if (change.find('=') != std::string::npos) all.push_back(change);
  }
  return all;
}

}  // namespace

// An empty prefix matches every line.
std::vector<trace_line> run_result::lines(const std::string &prefix) const {
  std::vector<trace_line> found;
  for (const trace_line &t : trace)
    if (t.text.compare(0, prefix.size(), prefix) == 0) found.push_back(t);
  return found;
}

// Returns without waiting, so the caller must reap the process and remove the files.
pid_t start_program(const std::vector<std::string> &args, const std::string &in_path,
                    const std::string &out_path, const std::string &err_path,
                    const environment &env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> words = {QUAFFOMAT_BIN};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // argv and envp point into the strings of words and vars, so both vectors must be complete
  // before this and stay unchanged until posix_spawn returns.
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = changed_environment(env);
  std::vector<char *> envp;
  for (std::string &v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid;
  // posix_spawn returns the error number itself, so strerror is given failed and not errno.
  int failed = posix_spawn(&pid, QUAFFOMAT_BIN, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed == 0) return pid;
  ADD_FAILURE() << "cannot start " << QUAFFOMAT_BIN << ": " << std::strerror(failed);
  return -1;
}

run_result run_program(const std::vector<std::string> &args, const std::string &input,
                       const environment &env) {
  std::string in_path = fresh_path("stdin"), out_path = fresh_path("stdout"),
              err_path = fresh_path("stderr");
  write_file(in_path, input);
  run_result r;
  pid_t pid = start_program(args, in_path, out_path, err_path, env);
  // The status stays -1 and both outputs stay empty.
  if (pid < 0) return r;
  int wstatus = 0;
  // A signal to the test can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  for (const std::string &p : {in_path, out_path, err_path}) unlink(p.c_str());
  return r;
}

run_result run_script(const std::string &script, const std::vector<std::string> &args,
                      const environment &env) {
  std::string script_path = fresh_path("script"), trace_path = fresh_path("trace");
  write_file(script_path, script);
  std::vector<std::string> all = {"--headless", "--script", script_path, "--trace", trace_path};
  all.insert(all.end(), args.begin(), args.end());
  run_result r = run_program(all, "", env);
  r.trace = read_trace(trace_path);
  unlink(script_path.c_str());
  unlink(trace_path.c_str());
  return r;
}

}  // namespace testsupport
