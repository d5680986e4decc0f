// The files tests write and read back.
#include "support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

// Paths come from the process id, which separates processes running at once, and an atomic
// counter, which separates calls within one; no file is created here. read_trace parses what
// read_file returns, so an unreadable file simply gives no lines.
std::string fresh_path(const std::string &name) {
  static std::atomic<int> counter{0};
  return ::testing::TempDir() + "quaffomat_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + "_" + name;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<trace_line> read_trace(const std::string &path) {
  std::vector<trace_line> lines;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');
    // "120 button 3" gives 120 and "button 3"; without a space the whole line is taken as the
    // number.
    trace_line t{std::atoll(line.substr(0, space).c_str()),
                 space == std::string::npos ? "" : line.substr(space + 1)};
    lines.push_back(t);
  }
  return lines;
}

}  // namespace testsupport
