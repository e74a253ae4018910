// script.cpp: the script's lines read into commands, each mistake reported with its line.
#include "script/script.h"

#include <cctype>
#include <optional>

#include "machine/keypad.h"

namespace {

// --- words -----------------------------------------------------------------------------------------
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The line up to a "#" that begins a word.
std::string_view without_comment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// The first word, and the rest of the text after it with its blanks trimmed.
std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
  size_t end = 0;
  while (end < s.size() && !blank(s[end])) ++end;
  return {s.substr(0, end), trimmed(s.substr(end))};
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && lower(s.substr(s.size() - suffix.size())) == suffix;
}

// --- keys ------------------------------------------------------------------------------------------
// The characters `type` presses, by the name of their key; a space presses nothing.
struct TypedKey {
  char c;
  const char* key;
};
constexpr TypedKey kTyped[] = {
    {'.', "DOT"}, {',', "COMMA"}, {'+', "ADD"},    {'-', "SUB"},    {'*', "MUL"},
    {'/', "DIV"}, {'^', "POWER"}, {'(', "LPAREN"}, {')', "RPAREN"},
};

const char* key_of_char(char c) {
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  for (const TypedKey& t : kTyped) {
    if (t.c == c) return t.key;
  }
  return nullptr;
}

// --- durations -------------------------------------------------------------------------------------
constexpr int MAX_WHOLE_DIGITS = 9;
constexpr int MAX_DECIMALS = 6;

}  // namespace

std::string key_names(uint8_t calc) {
  std::string names;
  for (const CalcKey& k : calc_keys(calc)) names += (names.empty() ? "" : " ") + std::string(k.name);
  return names;
}

Result<uint64_t> parse_duration(std::string_view word) {
  const std::string w = lower(word);
  uint64_t per_second_divisor;  // the unit's parts of a second; 0 for periods
  std::string_view number = w;
  if (ends_with(w, "ms")) {
    per_second_divisor = 1000;
    number.remove_suffix(2);
  } else if (ends_with(w, "s")) {
    per_second_divisor = 1;
    number.remove_suffix(1);
  } else if (ends_with(w, "p")) {
    per_second_divisor = 0;
    number.remove_suffix(1);
  } else {
    return Failure{"\"" + std::string(word) + "\" is no duration: write it as 500ms, 2s or 60p (interrupt periods)"};
  }

  const size_t dot = number.find('.');
  const std::string_view whole = number.substr(0, dot);
  const std::string_view decimals = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  auto digits = [](std::string_view s) {
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (whole.empty() || !digits(whole) || !digits(decimals) || (dot != std::string_view::npos && decimals.empty()) ||
      (per_second_divisor == 0 && dot != std::string_view::npos)) {
    return Failure{"\"" + std::string(word) +
                   "\" is no duration: write it as 500ms, 1.5s or 60p (interrupt periods, whole numbers)"};
  }
  if (whole.size() > MAX_WHOLE_DIGITS || decimals.size() > MAX_DECIMALS) {
    return Failure{"\"" + std::string(word) + "\" is too long a duration (at most 9 digits and 6 decimals)"};
  }

  uint64_t value = 0, scale = 1;
  for (char c : whole) value = value * 10 + static_cast<uint64_t>(c - '0');
  for (char c : decimals) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    scale *= 10;
  }
  if (per_second_divisor == 0) return value;
  const uint64_t parts = scale * per_second_divisor;
  return (value * PERIODS_PER_SECOND + parts - 1) / parts;
}

Result<Script> parse_script(std::string_view text, uint8_t calc, const std::string& name, const std::string& dir) {
  Script script{name, dir, {}};
  std::string errors;
  int line_number = 0;
  while (!text.empty() || line_number == 0) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;

    const std::string_view line = trimmed(without_comment(raw));
    if (line.empty()) continue;
    const auto [word, rest] = first_word(line);
    const std::string command = lower(word);
    Command c;
    c.line = line_number;
    std::optional<std::string> error;
    auto no_argument = [&] {
      if (!rest.empty()) error = command + " takes nothing after it";
    };
    auto file_argument = [&](const char* usage) {
      if (rest.empty()) error = std::string("which file? (") + usage + ")";
      c.file = std::string(rest);
    };
    auto key_argument = [&] {
      const auto [key, more] = first_word(rest);
      const CalcKey* k = key.empty() ? nullptr : find_calc_key(calc, key);
      if (key.empty()) {
        error = "which key? (" + command + " KEY)";
      } else if (!more.empty()) {
        error = command + " takes one key name; to press several, write one command for each";
      } else if (!k) {
        error = "\"" + std::string(key) + "\" is no key of the TI-" + std::to_string(calc) +
                "; its keys are " + key_names(calc);
      } else {
        c.keys.push_back(pc_key_of(calc, *k));
      }
    };

    if (command == "press") {
      c.op = Op::Press;
      key_argument();
    } else if (command == "hold") {
      c.op = Op::Hold;
      key_argument();
    } else if (command == "release") {
      c.op = Op::Release;
      key_argument();
    } else if (command == "type") {
      c.op = Op::Type;
      if (rest.empty()) error = "what to type? (type TEXT)";
      for (char ch : rest) {
        if (blank(ch)) continue;
        const char* key = key_of_char(ch);
        if (!key) {
          error = "\"" + std::string(1, ch) +
                  "\" has no key of its own: type takes digits, . , + - * / ^ ( ) and spaces; press "
                  "other keys by name";
          break;
        }
        c.keys.push_back(pc_key_of(calc, *find_calc_key(calc, key)));
      }
    } else if (command == "wait") {
      c.op = Op::Wait;
      Result<uint64_t> periods = parse_duration(rest);
      if (rest.empty()) {
        error = "how long? (wait 500ms, wait 2s, wait 60p)";
      } else if (!periods.ok()) {
        error = periods.error();
      } else {
        c.periods = periods.value();
      }
    } else if (command == "send") {
      c.op = Op::Send;
      file_argument("send FILE");
    } else if (command == "get") {
      c.op = Op::Get;
      const auto [variable, file] = first_word(rest);
      c.name = std::string(variable);
      c.file = std::string(file);
      if (file.empty()) error = "get takes the calculator's name of the variable and a file (get NAME FILE)";
    } else if (command == "screenshot") {
      c.op = Op::Screenshot;
      file_argument("screenshot FILE.png or FILE.bmp");
      if (!error && !ends_with(rest, ".png") && !ends_with(rest, ".bmp")) {
        error = "name the picture FILE.png or FILE.bmp: the suffix says which to write";
      }
    } else if (command == "lcd") {
      c.op = Op::Lcd;
      no_argument();
    } else if (command == "expect-lcd") {
      c.op = Op::ExpectLcd;
      file_argument("expect-lcd FILE.png, or a text file as lcd prints it");
    } else if (command == "save") {
      c.op = Op::Save;
      no_argument();
    } else if (command == "load") {
      c.op = Op::Load;
      no_argument();
    } else if (command == "quit") {
      c.op = Op::Quit;
      const auto [status, more] = first_word(rest);
      int v = 0;
      bool ok = more.empty() && status.size() <= 3;
      for (char ch : status) {
        ok = ok && ch >= '0' && ch <= '9';
        v = v * 10 + (ch - '0');
      }
      if (!ok || v > 255) {
        error = "quit takes an exit status from 0 to 255, or nothing (0)";
      } else {
        c.status = v;
      }
    } else {
      error = "unknown command \"" + std::string(word) +
              "\"; the commands are press hold release type wait send get screenshot lcd expect-lcd save "
              "load quit";
    }

    if (error) {
      errors += (errors.empty() ? "" : "\n") + name + ":" + std::to_string(line_number) + ": " + *error;
    } else {
      script.commands.push_back(std::move(c));
    }
  }
  if (!errors.empty()) return Failure{errors};
  return script;
}
