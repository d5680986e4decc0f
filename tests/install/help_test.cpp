// What --help tells a user about the keys: every key of the keyboard's table,
// with the button it works, and every key of the window's own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/text.h"
#include "support/run.h"

namespace {

// The rows of one of the help's lists, between its heading and the blank line.
std::vector<std::string> keyrows(const std::string &help, const std::string &heading = "Keys:") {
  std::vector<std::string> rows;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == heading)
      inside = true;
    else if (inside && line.empty())
      break;
    else if (inside)
      rows.push_back(line);
  }
  return rows;
}

// The row that lists the key: by its name, or in a run such as "0-9".
std::string rowof(const std::vector<std::string> &rows, const std::string &name) {
  for (const std::string &row : rows) {
    std::string keys = row.substr(2, row.find(' ', 2) - 2);
    if (keys == name) return row;
    if (name.size() == 1 && keys.size() == 3 && keys[1] == '-' && keys[0] <= name[0] &&
        name[0] <= keys[2])
      return row;
  }
  return "";
}

TEST(Help, ListsEveryKeyWithTheButtonItWorks) {
  testsupport::run_result r = testsupport::run_program({"--help"});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> rows = keyrows(r.out);
  ASSERT_FALSE(rows.empty()) << r.out;
  for (int i = 0; i < plat::key_binding_count; i++) {
    const plat::key_binding &b = plat::key_bindings[i];
    std::string row = rowof(rows, b.name);
    ASSERT_NE(row, "") << "no row for " << b.name << " in\n" << r.out;
    char label[40];
    plat::cp437_to_utf8(b.label, label, sizeof label);
    // A key listed in a run such as "0-9" works the button of its own name.
    bool inrun = row.compare(2, std::string(b.name).size(), b.name) != 0;
    if (!inrun) {
      EXPECT_NE(row.find(label, 22), std::string::npos) << row;
    }
    if (b.other != nullptr) {
      char other[40];
      plat::cp437_to_utf8(b.other, other, sizeof other);
      EXPECT_NE(row.find(other, 22), std::string::npos) << row;
    }
  }
  // The coin keys, spelt as a user sees them.
  EXPECT_EQ(rowof(rows, "F1"),
            "  F1                  \xC2\xA3"
            "1");
  EXPECT_EQ(rowof(rows, "7"), "  0-9                 0-9");
}

TEST(Help, ListsEveryWindowKeyWithWhatItDoes) {
  testsupport::run_result r = testsupport::run_program({"--help"});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> rows = keyrows(r.out, "Window keys:");
  for (int i = 0; i < plat::window_key_binding_count; i++) {
    const plat::window_key_binding &w = plat::window_key_bindings[i];
    // The key in the first column, and what it does from column 22 on.
    std::string row = "  " + std::string(w.name);
    row.resize(22, ' ');
    std::string meaning = w.meaning;
    row += meaning.substr(0, meaning.find(' ', 20));
    bool listed = false;
    for (const std::string &line : rows) listed = listed || line.rfind(row, 0) == 0;
    EXPECT_TRUE(listed) << "no row beginning \"" << row << "\" in\n" << r.out;
  }
}

// A build without the window says so before anything else, in one line, and
// lists the rest as a build with the window does.
TEST(Help, SaysFirstWhenTheBuildHasNoWindow) {
  testsupport::run_result r = testsupport::run_program({"--help"});
  ASSERT_EQ(r.status, 0);
  std::string first = r.out.substr(0, r.out.find('\n'));
  if (QUAFFOMAT_HAS_WINDOW) {
    EXPECT_EQ(first.rfind("usage: quaffomat [--scale N]", 0), 0u) << first;
  } else {
    EXPECT_NE(first.find("no window"), std::string::npos) << first;
    EXPECT_NE(first.find("headless only"), std::string::npos) << first;
    EXPECT_LE(first.size(), 79u) << first;
    EXPECT_EQ(r.out.substr(first.size()).rfind("\n\nusage: quaffomat [--scale N]", 0), 0u) << r.out;
  }
}

}  // namespace
