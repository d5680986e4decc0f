// Running the real program and reading back its trace and screenshots.
#include "support/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char **environ;

namespace testsupport {

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<trace_line> parse_trace(const std::string &text) {
  std::vector<trace_line> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');
    trace_line t{std::atoll(line.substr(0, space).c_str()),
                 space == std::string::npos ? "" : line.substr(space + 1)};
    lines.push_back(t);
  }
  return lines;
}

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
    std::erase_if(all, [&](const std::string &e) { return name_of(e) == name; });
    if (change.find('=') != std::string::npos) all.push_back(change);
  }
  return all;
}

uint32_t get32(const std::string &s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

}  // namespace

std::vector<trace_line> run_result::lines(const std::string &prefix) const {
  std::vector<trace_line> found;
  for (const trace_line &t : trace)
    if (t.text.compare(0, prefix.size(), prefix) == 0) found.push_back(t);
  return found;
}

std::string fresh_path(const std::string &name) {
  static std::atomic<int> counter{0};
  return ::testing::TempDir() + "quaffomat_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + "_" + name;
}

run_result run_program(const std::vector<std::string> &args, const std::string &input,
                       const environment &env) {
  std::string in_path = fresh_path("stdin"), out_path = fresh_path("stdout"),
              err_path = fresh_path("stderr");
  write_text(in_path, input);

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
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = changed_environment(env);
  std::vector<char *> envp;
  for (std::string &v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  run_result r;
  pid_t pid;
  int failed = posix_spawn(&pid, QUAFFOMAT_BIN, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    ADD_FAILURE() << "cannot start " << QUAFFOMAT_BIN << ": " << std::strerror(failed);
    return r;
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  for (const std::string &p : {in_path, out_path, err_path}) unlink(p.c_str());
  return r;
}

run_result run_script(const std::string &script, const std::vector<std::string> &args,
                      const environment &env) {
  std::string script_path = fresh_path("script"), trace_path = fresh_path("trace");
  write_text(script_path, script);
  std::vector<std::string> all = {"--headless", "--script", script_path, "--trace", trace_path};
  all.insert(all.end(), args.begin(), args.end());
  run_result r = run_program(all, "", env);
  r.trace = parse_trace(slurp(trace_path));
  unlink(script_path.c_str());
  unlink(trace_path.c_str());
  return r;
}

std::array<uint8_t, 3> picture::at(int x, int y) const {
  size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

picture read_png(const std::string &path) {
  std::string s = slurp(path);
  const char signature[] = "\x89PNG\r\n\x1A\n";
  if (s.size() < 8 || s.compare(0, 8, signature, 8) != 0) return {};
  int width = 0, height = 0;
  std::string packed;
  bool ended = false;
  for (size_t at = 8; !ended;) {
    if (at + 12 > s.size()) return {};
    uint32_t size = get32(s, at);
    if (size > s.size() - at - 12) return {};
    std::string type = s.substr(at + 4, 4);
    const Bytef *body = reinterpret_cast<const Bytef *>(s.data() + at + 4);
    if (crc32(0, body, size + 4) != get32(s, at + 8 + size)) return {};
    std::string data = s.substr(at + 8, size);
    if (type == "IHDR") {
      if (size != 13 || data.compare(8, 5, "\x08\x02\x00\x00\x00", 5) != 0) return {};
      width = static_cast<int>(get32(data, 0));
      height = static_cast<int>(get32(data, 4));
    } else if (type == "IDAT") {
      packed += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + size;
  }
  if (width <= 0 || height <= 0 || width > 10000 || height > 10000) return {};
  size_t row = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw((row + 1) * height);
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef *>(packed.data()),
                 packed.size()) != Z_OK ||
      raw_size != raw.size())
    return {};
  picture p;
  p.width = width;
  p.height = height;
  p.rgb.reserve(row * height);
  for (int y = 0; y < height; y++) {
    const uint8_t *line = raw.data() + y * (row + 1);
    if (line[0] != 0) return {};  // the program writes every row unfiltered
    p.rgb.insert(p.rgb.end(), line + 1, line + 1 + row);
  }
  return p;
}

}  // namespace testsupport
