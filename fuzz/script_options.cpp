// Fuzz target: the headless script's parser, the command line and the
// operator code setting, with what each promises about its result checked.
// The first byte chooses which one the rest of the input is given to.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "drinks/drinks.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

// Aborting is how a broken promise reaches the fuzzer: libFuzzer keeps an input that crashes the
// process, while a plain return counts as a pass.
void broken(const char *what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Counts a last line that has no newline, but no empty line after a final one: "a\nb" gives 2,
// "a\n" gives 1 and empty text gives 0. The checks below use the result as the highest line number
// the parser may name.
int lines_of(std::string_view text) {
  int n = 0;
  for (size_t p = 0; p < text.size(); n++) {
    size_t end = text.find('\n', p);
    p = end == std::string_view::npos ? text.size() : end + 1;
  }
  return n;
}

void script(std::string_view text) {
  plat::button_spot spots[AmountOfButtons];
  buttonspots(spots);
  plat::script::parsed p = plat::script::parse(text, spots, AmountOfButtons);
  int lines = lines_of(text);
  // Zero means the script was accepted. A refusal has to be total: no commands left over, a
  // reason, and a line that exists in the text.
  if (p.error_line != 0) {
    if (!p.commands.empty()) broken("a refused script leaves commands");
    if (p.error.empty()) broken("a refused script gives no reason");
    if (p.error_line < 1 || p.error_line > lines) broken("the bad line is not a line");
    return;
  }
  using plat::script::op;
  for (const plat::script::command &c : p.commands) {
    if (c.line < 1 || c.line > lines) broken("a command from no line");
    switch (c.kind) {
      case op::press:
      case op::release:
      case op::move:
        // Coordinates count from 0, so the width and the height themselves are already off the
        // screen.
        if (c.x < 0 || c.x >= plat::screen_width || c.y < 0 || c.y >= plat::screen_height)
          broken("a point off the screen");
        break;
      case op::passes:
      case op::wait:
        if (c.count < 0 || c.count > plat::script::max_count) broken("a count out of range");
        break;
      case op::clock:
        if (c.count < 0 || c.count >= 86400) broken("a time of day out of range");
        break;
      case op::screenshot:
        if (c.text.empty()) broken("a screenshot with no file");
        // The cast matters where char is signed: without it, bytes from 0x80 up would be negative
        // and be taken for control bytes.
        for (char ch : c.text)
          if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            broken("a screenshot's file name with a control byte");
        break;
      case op::type:
        if (c.text.empty()) broken("a type with no digits");
        break;
      case op::signal:
        if (c.count < 0 || c.count > plat::script::max_count)
          broken("a signal's time out of range");
        if (c.sig == 0) broken("a signal with no number");
        break;
      case op::startclock:
        if (c.count < 0 || c.count >= 86400) broken("a starting time out of range");
        // Comparing addresses works because c refers to the element inside p.commands. Comparing
        // contents would let a repeated command pass.
        if (&c != &p.commands.front()) broken("a starting time after another command");
        break;
      case op::end:
        if (c.count < 0 || c.count > plat::script::max_recorded_passes)
          broken("an end line's passes out of range");
        if (&c != &p.commands.back()) broken("a command after the end line");
        break;
    }
  }
}

void options(std::string_view text) {
  std::vector<std::string> words{"quaffomat"};
  size_t p = 0;
  // The test is <= so that the text after the last NUL counts as a word even when it is empty:
  // "a\0" gives "a" and "", and empty text gives one empty argument.
  while (p <= text.size()) {
    size_t end = text.find('\0', p);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(p, end - p));
    p = end + 1;
  }
  // The pointers are taken once words is complete, because growing the vector moves its strings
  // and would leave earlier pointers dangling.
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  // The closing null follows the convention for argv and is not part of the count passed on.
  argv.push_back(nullptr);
  plat::config cfg;
  optionsresult r = parseoptions(static_cast<int>(words.size()), argv.data(), &cfg);
  // Help and errors may return with cfg half filled, so the checks below apply to a run alone.
  if (r != options_run) return;
  bool headless = cfg.backend == plat::backend_kind::headless;
  // 0 passes as well, since it stands for no --scale given; the option itself takes 1 to 16.
  if (cfg.scale < 0 || cfg.scale > 16) broken("a scale out of range");
  if (cfg.clock_seconds < -1 || cfg.clock_seconds >= 86400) broken("a clock out of range");
  if (!headless &&
      (cfg.script_path || cfg.wav_path || cfg.gif_path || cfg.no_mouse || cfg.clock_seconds >= 0))
    broken("a headless setting for the window");
  if (headless && (cfg.scale != 0 || cfg.fullscreen || !cfg.sharp))
    broken("a window setting for --headless");
}

void settings(std::string_view text) {
  // An environment value ends at its first NUL, so the text is cut there and both checks below see
  // the same string.
  std::string value(text.substr(0, text.find('\0')));
  setenv("QUAFFOMAT_OPERATOR_CODE", value.c_str(), 1);
  uint32_t code = 0;
  if (operatorcode(&code)) {
    if (code < 1000 || code > 9999) broken("an operator code that is not four digits");
    // Dividing by 10 leaves the first three digits, 608 for 6082. A text starting with '!' means
    // those digits name no drink, so the fourth can still be typed.
    if (getdrink(code / 10)[0] != '!' || code == hidden_code / 10)
      broken("an operator code that cannot be typed in full");
  }
  int t = plat::parse_time_of_day(value.c_str());
  if (t < -1 || t >= 86400) broken("a time of day out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The choosing byte must exist before data[0] is read and size - 1 is formed.
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      script(rest);
      break;
    case 1:
      options(rest);
      break;
    default:
      settings(rest);
      break;
  }
  return 0;
}
