// script.cpp: the script's lines read into commands, each mistake reported with its line.
#include "script/script.h"

#include <cctype>
#include <optional>

#include "machine/keypad.h"

namespace {

// --- words -----------------------------------------------------------------------------------------
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Gives a view into the caller's text, not a copy, so that text must outlive it. "\r" counts as
// blank, which is why a line ending in CR LF loses its CR here.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The line up to a "#" that begins a word.
std::string_view without_comment(std::string_view line) {
  // A "#" inside a word stays: "send a#1.txt" keeps its whole name, while "send a #1.txt" is cut
  // after "a ".
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// The first word, and the rest of the text after it with its blanks trimmed.
std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
  // Expects no blank in front: with one, the word would come out empty. Empty text gives two empty
  // views.
  size_t end = 0;
  while (end < s.size() && !blank(s[end])) ++end;
  return {s.substr(0, end), trimmed(s.substr(end))};
}

// A word of the script as a message quotes it: a NUL as \0, another control byte or one from
// 7Fh on as \xNN (so that no escape sequence reaches the terminal), and only its first
// QUOTED_CHARS characters, "..." saying there were more.
constexpr size_t QUOTED_CHARS = 80;

std::string quoted(std::string_view word) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string q = "\"";
  // The limit counts bytes of the word, not of the message: an escaped byte can take four
  // characters.
  for (char c : word.substr(0, QUOTED_CHARS)) {
    // Where char is signed, a byte from 80h on would be negative and fail both the range test and
    // the kHex index, so it is made unsigned first.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == 0) {
      q += "\\0";
    } else if (b < 0x20 || b >= 0x7F) {
      q += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    } else {
      q += c;
    }
  }
  return q + (word.size() > QUOTED_CHARS ? "...\"" : "\"");
}

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // before the call.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the end of `s` is lowered, so the suffix must be passed in lower case.
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && lower(s.substr(s.size() - suffix.size())) == suffix;
}

// --- keys ------------------------------------------------------------------------------------------
// The characters `type` presses, by the name of their key; a space presses nothing.
struct TypedKey {
  char c;
  const char* key;
};
// The names go to find_calc_key as they stand, and read_argument uses what it finds directly, so a
// name added here must be a key of every model.
constexpr TypedKey kTyped[] = {
    {'.', "DOT"}, {',', "COMMA"}, {'+', "ADD"},    {'-', "SUB"},    {'*', "MUL"},
    {'/', "DIV"}, {'^', "POWER"}, {'(', "LPAREN"}, {')', "RPAREN"},
};

// Gives nullptr for a character outside the digits and kTyped, letters included; the caller turns
// that into a message.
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

// --- commands --------------------------------------------------------------------------------------
enum class Argument { None, Key, Text, Duration, File, NameAndFile, Picture, Status };

// One row ties a command's word to its Op and to the kind of argument read_argument reads. The
// parser, the list of known commands and command_word all use these rows, so a new command starts
// with one.
struct CommandWord {
  const char* word;
  Op op;
  Argument argument;
  const char* usage;  // for the message when the argument is missing
};

// clang-format off
constexpr CommandWord kCommands[] = {
    {"press", Op::Press, Argument::Key, "press KEY"},
    {"hold", Op::Hold, Argument::Key, "hold KEY"},
    {"release", Op::Release, Argument::Key, "release KEY"},
    {"type", Op::Type, Argument::Text, "type TEXT"},
    {"wait", Op::Wait, Argument::Duration, "wait 500ms, wait 2s, wait 60p"},
    {"send", Op::Send, Argument::File, "send FILE"},
    {"get", Op::Get, Argument::NameAndFile, "get NAME FILE"},
    {"receive", Op::Receive, Argument::File, "receive FILE"},
    {"screenshot", Op::Screenshot, Argument::Picture, "screenshot FILE.png or FILE.bmp"},
    {"lcd", Op::Lcd, Argument::None, "lcd"},
    {"expect-lcd", Op::ExpectLcd, Argument::File, "expect-lcd FILE.png, or a text file as lcd prints it"},
    {"save", Op::Save, Argument::None, "save"},
    {"load", Op::Load, Argument::None, "load"},
    {"quit", Op::Quit, Argument::Status, "quit STATUS"},
};
// clang-format on

std::string command_words() {
  std::string words;
  for (const CommandWord& w : kCommands) words += (words.empty() ? "" : " ") + std::string(w.word);
  return words;
}

// Fills in the command's argument from the rest of its line; what is wrong with it, if anything.
std::optional<std::string> read_argument(const CommandWord& w, std::string_view rest, uint8_t calc,
                                         Command& c) {
  const std::string missing = std::string("(") + w.usage + ")";
  switch (w.argument) {
    case Argument::None:
      if (!rest.empty()) return std::string(w.word) + " takes nothing after it";
      return std::nullopt;
    case Argument::Key: {
      const auto [key, more] = first_word(rest);
      if (key.empty()) return "which key? " + missing;
      // Tested after the empty key, so "press" asks which key, while "press 1 2" is told to use
      // two commands.
      if (!more.empty())
        return std::string(w.word) +
               " takes one key name; to press several, write one command for each";
      const CalcKey* k = find_calc_key(calc, key);
      if (!k) {
        return quoted(key) + " is no key of the TI-" + std::to_string(calc) + "; its keys are " +
               key_names(calc);
      }
      // The code depends on the model as well as on the key, so the parsed script fits only the
      // model it was read for.
      c.keys.push_back(pc_key_of(calc, *k));
      return std::nullopt;
    }
    case Argument::Text:
      if (rest.empty()) return "what to type? " + missing;
      // One code per character that isn't blank, in order: "12 + 3" gives four. A mistake halfway
      // leaves codes in `c`, but parse_script drops a command that has an error.
      for (char ch : rest) {
        if (blank(ch)) continue;
        const char* key = key_of_char(ch);
        if (!key) {
          return quoted(std::string_view(&ch, 1)) +
                 " has no key of its own: type takes digits, . , + - * / ^ ( ) and spaces; press other keys by name";
        }
        c.keys.push_back(pc_key_of(calc, *find_calc_key(calc, key)));
      }
      return std::nullopt;
    case Argument::Duration: {
      if (rest.empty()) return "how long? " + missing;
      Result<uint64_t> periods = parse_duration(rest);
      if (!periods.ok()) return periods.error();
      c.periods = periods.value();
      return std::nullopt;
    }
    case Argument::File:
    case Argument::Picture:
      // The whole rest of the line is the name, so it may hold blanks inside and needs no quotes.
      c.file = std::string(rest);
      if (rest.empty()) return "which file? " + missing;
      if (rest.find('\0') != std::string_view::npos)
        return "no file's name has a NUL byte (\\0) in it: " + quoted(rest);
      // ends_with ignores the case of the name, so "SHOT.PNG" passes too.
      if (w.argument == Argument::Picture && !ends_with(rest, ".png") && !ends_with(rest, ".bmp")) {
        return "name the picture FILE.png or FILE.bmp: the suffix says which to write";
      }
      return std::nullopt;
    case Argument::NameAndFile: {
      // The variable is a single word; the file is all that follows and may hold blanks. An empty
      // file therefore covers both "get" alone and "get NAME".
      const auto [variable, file] = first_word(rest);
      c.name = std::string(variable);
      c.file = std::string(file);
      if (file.empty())
        return "get takes the calculator's name of the variable and a file " + missing;
      if (rest.find('\0') != std::string_view::npos)
        return "no name has a NUL byte (\\0) in it: " + quoted(rest);
      return std::nullopt;
    }
    case Argument::Status: {
      const auto [status, more] = first_word(rest);
      // A bare "quit" has no digits to read and leaves 0. With more than three characters `ok`
      // starts false and nothing is added, so `v` stays at 999 or less; "256" is then refused by
      // the range test.
      bool ok = more.empty() && status.size() <= 3;
      int v = 0;
      for (char ch : status) {
        ok = ok && ch >= '0' && ch <= '9';
        if (ok) v = v * 10 + (ch - '0');
      }
      if (!ok || v > 255)
        return std::string("quit takes an exit status from 0 to 255, or nothing (0)");
      c.status = v;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

const char* command_word(Op op) {
  for (const CommandWord& w : kCommands) {
    if (w.op == op) return w.word;
  }
  return "?";
}

std::string key_names(uint8_t calc) {
  std::string names;
  for (const CalcKey& k : calc_keys(calc))
    names += (names.empty() ? "" : " ") + std::string(k.name);
  return names;
}

Result<uint64_t> parse_duration(std::string_view word) {
  // `number` below is a view into this lowered copy, so the copy must live as long as the parsing
  // does.
  const std::string w = lower(word);
  uint64_t per_second_divisor;  // the unit's parts of a second; 0 for periods
  std::string_view number = w;
  // "ms" must be tried before "s": "500ms" ends in both, and taking off only the "s" would leave
  // "500m", which is no number.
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
    return Failure{quoted(word) +
                   " is no duration: write it as 500ms, 2s or 60p (interrupt periods)"};
  }

  const size_t dot = number.find('.');
  // Without a dot, substr up to npos takes the whole number.
  const std::string_view whole = number.substr(0, dot);
  const std::string_view decimals =
      dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  auto digits = [](std::string_view s) {
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  // Refuses "s", ".5s", "1.s" and "60.0p". A second dot, a sign or a blank before the unit fails
  // the digit test.
  if (whole.empty() || !digits(whole) || !digits(decimals) ||
      (dot != std::string_view::npos && decimals.empty()) ||
      (per_second_divisor == 0 && dot != std::string_view::npos)) {
    return Failure{
        quoted(word) +
        " is no duration: write it as 500ms, 1.5s or 60p (interrupt periods, whole numbers)"};
  }
  // These limits keep the arithmetic below in 64 bits: at most 15 digits times 120 stays under 1.2
  // * 10^17. Check that product before raising either.
  if (whole.size() > MAX_WHOLE_DIGITS || decimals.size() > MAX_DECIMALS) {
    return Failure{quoted(word) + " is too long a duration (at most 9 digits and 6 decimals)"};
  }

  // Whole part and decimals become one integer with its scale, so no floating point rounds the
  // result: "1.5" gives value 15 and scale 10.
  uint64_t value = 0, scale = 1;
  for (char c : whole) value = value * 10 + static_cast<uint64_t>(c - '0');
  for (char c : decimals) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    scale *= 10;
  }
  // Periods must leave here, since their divisor of 0 would make `parts` 0 in the division.
  if (per_second_divisor == 0) return value;
  const uint64_t parts = scale * per_second_divisor;
  // Adding parts - 1 rounds up. For 10ms, (10 * 120 + 999) / 1000 = 2 periods; for 1.5s, (15 * 120
  // + 9) / 10 = 180, already whole. Zero stays zero.
  return (value * PERIODS_PER_SECOND + parts - 1) / parts;
}

Result<Script> parse_script(std::string_view text, uint8_t calc, const std::string& name,
                            const std::string& dir) {
  Script script{name, dir, {}};
  std::string errors;
  int line_number = 0;
  // The second condition lets empty text through once, as one empty line, and gives a script
  // without commands. A newline at the very end starts no further line.
  while (!text.empty() || line_number == 0) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before empty and comment lines are skipped, so the numbers match those of the
    // script's text.
    ++line_number;

    const std::string_view line = trimmed(without_comment(raw));
    if (line.empty()) continue;
    const auto [word, rest] = first_word(line);
    // Only the command word is lowered; `rest` keeps its case for file and variable names.
    const std::string command = lower(word);
    const CommandWord* w = nullptr;
    for (const CommandWord& known : kCommands) {
      if (command == known.word) w = &known;
    }
    Command c;
    c.line = line_number;
    std::optional<std::string> error;
    if (w) {
      c.op = w->op;
      error = read_argument(*w, rest, calc, c);
    } else {
      error = "unknown command " + quoted(word) + "; the commands are " + command_words();
    }

    // A mistake doesn't end the loop: later lines are still read, so one run reports them all.
    if (error) {
      errors +=
          (errors.empty() ? "" : "\n") + name + ":" + std::to_string(line_number) + ": " + *error;
    } else {
      script.commands.push_back(std::move(c));
    }
  }
  // With even one mistake the commands already read are dropped, so the caller gets a complete
  // script or none.
  if (!errors.empty()) return Failure{errors};
  return script;
}
