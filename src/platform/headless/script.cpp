// The headless script's parser: text in, commands or the first bad line out.
#include "platform/headless/script.h"

#include <signal.h>

#include "platform/text.h"

namespace plat::script {

namespace {

// Turns the script's text into a list of commands, or into the number and message of the first bad
// line with no commands. parse cuts the text into lines and hands each one that says something
// either to end_line, for a recording's closing line, or to a line_parser made for that line
// alone, which appends to the shared result. Rules that span lines, such as startclock coming
// first and nothing following the end line, are checked against the commands gathered there so
// far.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, up to a word that starts with '#'.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) i++;
    // Only a '#' at the start of a word opens a comment: "move 1 2#3" has the words move, 1 and
    // 2#3.
    if (i >= line.size() || line[i] == '#') break;
    size_t start = i;
    while (i < line.size() && !blank(line[i])) i++;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

command make(op kind, int line) {
  command c;
  c.kind = kind;
  c.line = line;
  return c;
}

// A word of the script as a message shows it.
std::string quoted(std::string_view word) { return "\"" + printable(word) + "\""; }

// Needs at least one word, since run() reads words[0] unchecked. A method that returns false has
// set error, and the line is given up there; the words and the result belong to parse.
struct line_parser {
  int line;
  const std::vector<std::string_view> &words;
  const button_spot *spots;
  int nspots;
  parsed *out;
  std::string error;

  bool fail(std::string reason) {
    error = std::move(reason);
    return false;
  }

  // The command takes exactly the arguments named in usage.
  bool arguments(size_t n, const char *usage) {
    // words[0] is the command's own name, so n arguments make n + 1 words.
    if (words.size() < n + 1) return fail("missing argument: " + std::string(usage));
    if (words.size() > n + 1)
      return fail("extra argument " + quoted(words[n + 1]) + ": " + std::string(usage));
    return true;
  }

  bool number(size_t i, const char *name, int64_t lo, int64_t hi, int64_t *value) {
    return number_in(words[i], words[i], name, lo, hi, value);
  }

  // The number written as w, a part of the word whole (which a report shows).
  bool number_in(std::string_view w, std::string_view whole, const char *name, int64_t lo,
                 int64_t hi, int64_t *value) {
    size_t p = 0;
    bool negative = false;
    // A minus is taken as part of the number so that -5 is reported as out of range; a lone "-" is
    // reported as not a number.
    if (w.size() > 1 && w[0] == '-') {
      negative = true;
      p = 1;
    }
    if (p >= w.size()) return fail(std::string(name) + " is not a number: " + quoted(whole));
    int64_t v = 0;
    bool huge = false;
    for (; p < w.size(); p++) {
      if (w[p] < '0' || w[p] > '9')
        return fail(std::string(name) + " is not a number: " + quoted(whole));
      // v stops growing once it is past max_count * 10, so a long run of digits cannot keep
      // multiplying it; huge remembers that the word was too large. Leading zeros do no harm: 007
      // is 7.
      if (v <= max_count * 10) v = v * 10 + (w[p] - '0');
      if (v > max_count * 10) huge = true;
    }
    if (negative) v = -v;
    if (huge || v < lo || v > hi)
      return fail(std::string(name) + " " + printable(whole) + " is out of range " +
                  std::to_string(lo) + ".." + std::to_string(hi));
    *value = v;
    return true;
  }

  bool point(const char *usage, int *x, int *y) {
    int64_t vx, vy;
    // The count is checked first because number() reads words[i] without looking whether it is
    // there.
    if (!arguments(2, usage) || !number(1, "X", 0, screen_width - 1, &vx) ||
        !number(2, "Y", 0, screen_height - 1, &vy))
      return false;
    *x = static_cast<int>(vx);
    *y = static_cast<int>(vy);
    return true;
  }

  void emit(op kind, int x, int y) {
    command c = make(kind, line);
    c.x = x;
    c.y = y;
    out->commands.push_back(c);
  }

  // Two commands and not one: the backend gives each a mouse reading of its own, so the program
  // sees the button down and then up.
  void click(int x, int y) {
    emit(op::press, x, y);
    emit(op::release, x, y);
  }

  // The centre of the button whose printed label reads label.
  bool find_label(std::string_view label, int *x, int *y) {
    for (int i = 0; i < nspots; i++) {
      char utf8[64];
      // The label is converted before comparing, because the script's word is matched as UTF-8.
      // The first spot that matches wins.
      cp437_to_utf8(spots[i].label, utf8, sizeof utf8);
      if (label == utf8) {
        *x = spots[i].x;
        *y = spots[i].y;
        return true;
      }
    }
    return fail("no button is labelled " + quoted(label));
  }

  // Picks the command by its first word and appends only after the line's checks have passed.
  // click and push leave no kind of their own: both become a press and a release.
  bool run() {
    std::string_view name = words[0];
    int x = 0, y = 0;
    if (name == "press" || name == "release" || name == "click" || name == "move") {
      std::string usage = std::string(name) + " X Y";
      if (!point(usage.c_str(), &x, &y)) return false;
      if (name == "click")
        click(x, y);
      else
        emit(name == "press" ? op::press : name == "release" ? op::release : op::move, x, y);
      return true;
    }
    if (name == "push") {
      if (!arguments(1, "push LABEL") || !find_label(words[1], &x, &y)) return false;
      click(x, y);
      return true;
    }
    if (name == "type") {
      if (!arguments(1, "type DIGITS")) return false;
      for (char d : words[1])
        if (d < '0' || d > '9') return fail("type takes digits only, not " + quoted(words[1]));
      for (char d : words[1]) {
        // Each digit's button is looked up now, so a missing one is reported with its line. The
        // command keeps only the text, and the backend finds the places in digits: "type 10" gives
        // it four steps, press and release of 1, then of 0.
        if (!find_label(std::string_view(&d, 1), &x, &y)) return false;
        out->digits[d - '0'] = {x, y};
      }
      command c = make(op::type, line);
      c.text = std::string(words[1]);
      out->commands.push_back(c);
      return true;
    }
    if (name == "passes" || name == "wait") {
      int64_t n;
      bool passes = name == "passes";
      if (!arguments(1, passes ? "passes N" : "wait MS") ||
          !number(1, passes ? "N" : "MS", 0, max_count, &n))
        return false;
      command c = make(passes ? op::passes : op::wait, line);
      // Passes or milliseconds, by the kind. Zero is allowed: the backend finds such a command
      // over before it takes a reading.
      c.count = n;
      out->commands.push_back(c);
      return true;
    }
    if (name == "clock" || name == "startclock") {
      bool start = name == "startclock";
      std::string usage = std::string(name) + " HH:MM[:SS]";
      if (!arguments(1, usage.c_str())) return false;
      // The backend looks for startclock only at the front of the list, so a later one would have
      // no effect. Comments and blank lines may precede it, as they leave no command.
      if (start && !out->commands.empty())
        return fail("startclock must come before every other command");
      std::string text(words[1]);
      int seconds = parse_time_of_day(text.c_str());
      if (seconds < 0)
        return fail("bad time " + quoted(words[1]) + ": " + std::string(name) +
                    " takes HH:MM or HH:MM:SS");
      command c = make(start ? op::startclock : op::clock, line);
      c.count = seconds;
      out->commands.push_back(c);
      return true;
    }
    if (name == "screenshot") {
      // The name is a single word, so one with a blank in it is refused as an extra argument.
      if (!arguments(1, "screenshot FILE")) return false;
      // The file written must be the one named, byte for byte.
      if (has_control_byte(words[1]))
        return fail("the screenshot's file name holds a control byte: " + quoted(words[1]));
      command c = make(op::screenshot, line);
      c.text = std::string(words[1]);
      out->commands.push_back(c);
      return true;
    }
    if (name == "signal") {
      if (!arguments(2, "signal NAME MS")) return false;
      int sig = 0;
      for (const signal_named &n : signal_names)
        if (words[1] == n.name) sig = n.sig;
      if (sig == 0) return fail("signal takes TERM, INT or HUP, not " + quoted(words[1]));
      // Milliseconds, with up to three decimals: a recording gives the
      // moment to the microsecond.
      std::string_view whole = words[2];
      int64_t us = 0;
      size_t point = whole.find('.');
      if (point != std::string_view::npos) {
        std::string_view decimals = whole.substr(point + 1);
        if (decimals.empty() || decimals.size() > 3 ||
            decimals.find_first_not_of("0123456789") != std::string_view::npos)
          return fail("MS is not a number: " + quoted(whole));
        // Missing decimals count as zeros, so us is always in microseconds: for 12.5 the "5" is
        // read as 500, for 7.05 the "05" as 50.
        for (size_t i = 0; i < 3; i++) us = us * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
      }
      int64_t ms;
      // Without a point, substr(0, npos) is the whole word; for ".5" it is empty, which number_in
      // refuses.
      if (!number_in(whole.substr(0, point), whole, "MS", 0, max_count, &ms)) return false;
      command c = make(op::signal, line);
      c.sig = sig;
      // Microseconds of virtual time, unlike the milliseconds of wait: 12.5 becomes 12 * 1000 +
      // 500 = 12500.
      c.count = ms * 1000 + us;
      out->commands.push_back(c);
      return true;
    }
    return fail("unknown command " + quoted(name));
  }
};

// The recording's last line, "# end: N passes, picture HHHHHHHHHHHHHHHH"
// with blanks after it at most; false when it is not of that form.
bool end_line(std::string_view text, int line, command *c) {
  // parse has already seen that text begins with end_mark.
  std::string_view rest = text.substr(end_mark.size());
  auto skip = [&rest](std::string_view word) {
    if (rest.substr(0, word.size()) != word) return false;
    rest.remove_prefix(word.size());
    return true;
  };
  if (!skip(" ")) return false;
  int64_t passes = 0;
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    int d = rest[digits] - '0';
    // Tested before multiplying, so passes cannot go beyond the limit. Were the limit 105, 10
    // followed by 5 would pass (10 > 10 is false) and 10 followed by 6 would not (10 > 9).
    if (passes > (max_recorded_passes - d) / 10) return false;
    passes = passes * 10 + d;
    digits++;
  }
  if (digits == 0) return false;
  rest.remove_prefix(digits);
  // The length is checked here because substr(0, 16) would quietly return fewer digits.
  if (!skip(" passes, picture ") || rest.size() < 16) return false;
  uint64_t picture = 0;
  for (char h : rest.substr(0, 16)) {
    int v = h >= '0' && h <= '9'   ? h - '0'
            : h >= 'a' && h <= 'f' ? h - 'a' + 10
            : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                   : -1;
    if (v < 0) return false;
    // Sixteen digits of four bits fill the 64 bits exactly, the first digit ending up highest.
    picture = picture << 4 | static_cast<uint64_t>(v);
  }
  rest.remove_prefix(16);
  // blank() accepts '\r', so an end line closed by CRLF passes too.
  for (char b : rest)
    if (!blank(b)) return false;
  *c = make(op::end, line);
  c->count = passes;
  c->picture = picture;
  return true;
}

}  // namespace

parsed parse(std::string_view text, const button_spot *spots, int nspots) {
  parsed result;
  int line = 0;
  size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // as some editors save
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line++;
    std::string_view whole = text.substr(pos, end - pos);
    // the '\r' of a CRLF is the line end's, not the line's
    bool crlf = end < text.size() && !whole.empty() && whole.back() == '\r';
    pos = end + 1;
    std::string error;
    // crlf counts as 1 here, so a line of exactly max_line_bytes passes with either line ending.
    if (whole.size() - crlf > max_line_bytes) {
      error = "longer than " + std::to_string(max_line_bytes) + " bytes";
    } else {
      std::vector<std::string_view> words = words_of(whole);
      // The end line starts with '#', so words_of finds nothing in it; without this test it would
      // be skipped as a comment. With a blank before the mark it is just that.
      bool is_end = whole.substr(0, end_mark.size()) == end_mark;
      if (words.empty() && !is_end) continue;
      // Blank lines and comments have been skipped by now, so they may still follow the end line.
      if (!result.commands.empty() && result.commands.back().kind == op::end) {
        error = "nothing may follow the end line (line " +
                std::to_string(result.commands.back().line) + ")";
      } else if (is_end) {
        command c;
        if (end_line(whole, line, &c))
          result.commands.push_back(c);
        else
          error = "bad end line: it must read \"# end: N passes, picture HHHHHHHHHHHHHHHH\"";
      } else {
        line_parser p{line, words, spots, nspots, &result, {}};
        if (!p.run()) error = p.error;
      }
    }
    if (!error.empty()) {
      // Commands from the good lines before are dropped, so a bad script is never half run. Lines
      // count from 1, which leaves an error_line of 0 to mean success.
      result.commands.clear();
      result.error_line = line;
      result.error = error;
      return result;
    }
  }
  return result;
}

}  // namespace plat::script
