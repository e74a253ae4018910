// symbols.cpp: reading symbol files and looking names and values up.
#include "debugger/symbols.h"

#include <unordered_map>

#include "host/files.h"

namespace debugger {
namespace {

// Turns symbol text into a table of names and 16-bit values, and answers lookups both ways.
// Loading parses line by line into a local list, stops at the first error, and only then replaces
// the table and rebuilds two indexes from value to symbol, one for general display and one for
// stack tops. Lookups by value go through those indexes, while lookups by name walk the list in
// file order. Words typed for an address try the names first and fall back to a hexadecimal
// number.
constexpr size_t QUOTED_CHARS = 60;  // how much of a bad line a message repeats
// Far more than any program's symbols; a bigger file is some other file given by mistake.
constexpr size_t MAX_FILE_BYTES = 16 << 20;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool starts_name(char c) { return is_letter(c) || c == '_' || c == '.' || c == '?' || c == '@'; }
bool in_name(char c) { return starts_name(c) || is_digit(c) || c == '$'; }

// Takes hexadecimal digits whatever the base, so a decimal reader must itself refuse results of 10
// and up.
int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool has_lower_case(std::string_view name) {
  for (char c : name)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// The words of one line, read from the front.
struct Line {
  std::string_view rest;

  void skip_blanks() {
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  }
  // The result is a view into the line's text, not a copy, and is empty when the first character
  // doesn't fit.
  std::string_view take(bool (*keep)(char)) {
    size_t n = 0;
    while (n < rest.size() && keep(rest[n])) ++n;
    std::string_view taken = rest.substr(0, n);
    rest.remove_prefix(n);
    return taken;
  }
  bool take_char(char c) {
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
};

// Deliberately loose: it only finds where the word ends. `1x2` is taken whole here and then
// refused by parse_value.
bool is_value_char(char c) {
  return digit_value(c) >= 0 || c == 'x' || c == 'X' || c == 'h' || c == 'H' || c == '$';
}

// 0FC00h, FC00h, 0xFC00, $FC00 or 64512; nothing for another word or more than 16 bits.
std::optional<uint16_t> parse_value(std::string_view word) {
  int base = 10;
  // The suffix is tested before the prefixes, so `0x10h` loses its h, keeps the x and is refused.
  if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H')) {
    base = 16;
    word.remove_suffix(1);
  } else if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  } else if (word.size() > 1 && word[0] == '$') {
    base = 16;
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  uint32_t v = 0;
  for (char c : word) {
    const int d = digit_value(c);
    // Without a hexadecimal mark the base is 10, so `9D` fails at D (13) instead of being guessed
    // as hexadecimal.
    if (d < 0 || d >= base) return std::nullopt;
    v = v * unsigned(base) + unsigned(d);
    // Checked after each digit: v is at most 0xFFFF before the next step, so a long row of digits
    // can't wrap round to a small value.
    if (v > 0xFFFF) return std::nullopt;
  }
  return uint16_t(v);
}

struct Parsed {
  std::string name;
  uint16_t value;
  bool colon;  // name: marks a code label
};

// One line: nothing (blank or a comment), a symbol, or an error message.
struct LineResult {
  std::optional<Parsed> symbol;
  std::string error;
};

LineResult parse_line(std::string_view text) {
  Line line{text};
  if (const size_t semicolon = line.rest.find(';'); semicolon != std::string_view::npos)
    line.rest = line.rest.substr(0, semicolon);
  line.skip_blanks();
  if (line.rest.empty()) return {};
  if (!starts_name(line.rest.front())) return {std::nullopt, "not understood"};

  Parsed p{std::string(line.take(in_name)), 0, false};
  line.skip_blanks();
  const bool colon = line.take_char(':');
  p.colon = colon;
  line.skip_blanks();
  if (!line.take_char('=')) {
    // EQU, in any case, after a blank or the colon.
    if (!same_letters(line.take(is_letter), "equ")) return {std::nullopt, "not understood"};
  } else if (colon) {
    // A colon goes with EQU only; `main: = 5` is refused.
    return {std::nullopt, "not understood"};
  }
  line.skip_blanks();
  std::string_view value = line.take(is_value_char);
  line.skip_blanks();
  // Anything left after the value fails the line, so `main equ 5 6` isn't read as 5.
  if (value.empty() || !line.rest.empty()) return {std::nullopt, "not understood"};
  const std::optional<uint16_t> v = parse_value(value);
  if (!v) return {std::nullopt, "has no value of 0 to 0FFFFh"};
  p.value = *v;
  return {std::move(p), ""};
}

// What the message repeats of a bad line reaches a terminal: a control character shows as a
// blank, and a byte from 7Fh on (DEL, or one of an escape sequence's 8-bit forms) as \xNN.
std::string quoted(std::string_view line) {
  std::string q;
  // The limit counts bytes of the line, before escaping: 60 bytes may become 240 characters.
  for (char c : line.substr(0, QUOTED_CHARS)) {
    // A plain char may be signed; bytes from 80h on would then be negative, pass for control
    // characters and show as blanks.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20) {
      q += ' ';
    } else if (b >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      q += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    } else {
      q += c;
    }
  }
  return line.size() > QUOTED_CHARS ? q + "..." : q;
}

}  // namespace

// For each value, the symbol of the highest rank; the first in the file among equals.
template <class Rank>
void SymbolTable::prefer(Rank rank, std::unordered_map<uint16_t, size_t>* out) const {
  out->clear();
  for (size_t i = 0; i < symbols_.size(); ++i) {
    auto [at, added] = out->try_emplace(symbols_[i].value, i);
    if (!added && rank(symbols_[i]) > rank(symbols_[at->second])) at->second = i;
  }
}

std::optional<std::string> SymbolTable::load_text(std::string_view text, std::string_view source) {
  // Filled apart from symbols_, so an error return on any line leaves the old table and its
  // indexes whole.
  std::vector<Symbol> loaded;
  std::unordered_map<std::string, size_t> defined_on;  // the line of each name
  size_t number = 0;
  bool marked = false;  // the file marks its labels with the colon
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; then all the remaining text is consumed and the loop
    // ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineResult r = parse_line(line);
    const auto where = [&] { return std::string(source) + ": line " + std::to_string(number); };
    if (!r.error.empty()) return where() + " " + r.error + ": " + quoted(line);
    if (!r.symbol) continue;
    // The key is a copy of the name, which is moved away below. Names compare exactly here, so
    // Main and MAIN may both be defined.
    auto [first, added] = defined_on.try_emplace(r.symbol->name, number);
    if (!added)
      return where() + ": " + r.symbol->name + " is already defined on line " +
             std::to_string(first->second);
    marked = marked || r.symbol->colon;
    loaded.push_back({std::move(r.symbol->name), r.symbol->value, r.symbol->colon});
  }

  // Decided only after the last line, since one colon anywhere makes every name without one an
  // equate, lower case or not.
  if (!marked)
    for (Symbol& s : loaded) s.label = has_lower_case(s.name);
  // The indexes hold positions in this vector, so both must be rebuilt whenever it is replaced.
  symbols_ = std::move(loaded);
  // A label with a lower-case letter ranks 3, a label in capitals 2, an equate with a lower-case
  // letter 1, one in capitals 0.
  const auto rank = [](const Symbol& s) { return 2 * s.label + has_lower_case(s.name); };
  const auto constant = [](const Symbol& s) { return !s.label && !has_lower_case(s.name); };
  prefer(rank, &preferred_);
  // The extra 4 lifts an equate in capitals from 0 to 4, above the best label's 3; the other ranks
  // keep their order.
  prefer([&](const Symbol& s) { return 4 * constant(s) + rank(s); }, &stack_top_);
  return std::nullopt;
}

std::optional<std::string> SymbolTable::load_file(const std::string& path) {
  std::string text;
  if (const std::optional<FileFault> fault =
          host_read_whole(path.c_str(), MAX_FILE_BYTES, "a symbol file", &text))
    return "cannot read " + path + ": " + fault->reason;
  return load_text(text, path);
}

std::optional<uint32_t> parse_hex(std::string_view word) {
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
  } else if (word.size() > 1 && word[0] == '$') {
    word.remove_prefix(1);
  } else if (word.size() > 1 && is_digit(word.front()) &&
             (word.back() == 'h' || word.back() == 'H')) {
    word.remove_suffix(1);  // as the assembler writes it: a digit first (0C000h)
  }
  if (word.empty()) return std::nullopt;
  uint32_t v = 0;
  for (char c : word) {
    const int d = digit_value(c);
    if (d < 0) return std::nullopt;
    // Older digits fall off the top: 123456789 leaves 0x23456789.
    v = (v << 4) | unsigned(d);
  }
  return v;
}

AddressWord read_address(std::string_view word, const SymbolTable& symbols) {
  const std::optional<uint32_t> number = parse_hex(word);
  const bool name_like = !word.empty() && starts_name(word.front());
  if (name_like && !symbols.empty()) {
    SymbolLookup found = symbols.find(word);
    if (found.value) return {found.value, AddressWord::NONE, ""};
    // A failed lookup is final only if the word is no number: with no symbol like `add` loaded, or
    // several differing in case, it goes on as 0x0ADD.
    if (!number) return {std::nullopt, AddressWord::NO_SUCH_NAME, std::move(found.error)};
  }
  if (number) return {uint16_t(*number), AddressWord::NONE, ""};
  if (name_like && symbols.empty()) return {std::nullopt, AddressWord::NO_SYMBOLS, ""};
  // Words such as `12zz` come here; no name can begin that way, so the lookup serves only for its
  // message.
  if (!symbols.empty()) return {std::nullopt, AddressWord::NO_SUCH_NAME, symbols.find(word).error};
  return {std::nullopt, AddressWord::NOT_A_NUMBER, ""};
}

SymbolLookup SymbolTable::find(std::string_view name) const {
  std::vector<const Symbol*> alike;
  for (const Symbol& s : symbols_) {
    // An exact match wins even after others that differ in case were collected, so the walk can't
    // stop at the first of those.
    if (s.name == name) return {s.value, ""};
    if (same_letters(s.name, name)) alike.push_back(&s);
  }
  if (alike.size() == 1) return {alike[0]->value, ""};
  if (alike.empty()) return {std::nullopt, "no symbol " + std::string(name)};
  std::string error = std::string(name) + " could be ";
  // Three names read as `MAIN, Main or main`.
  for (size_t i = 0; i < alike.size(); ++i)
    error += (i == 0 ? "" : i + 1 == alike.size() ? " or " : ", ") + alike[i]->name;
  return {std::nullopt, error};
}

// The view points into the table's own string, so a later successful load leaves it dangling.
std::optional<std::string_view> SymbolTable::chosen(const std::unordered_map<uint16_t, size_t>& by,
                                                    uint16_t value) const {
  const auto at = by.find(value);
  if (at == by.end()) return std::nullopt;
  return symbols_[at->second].name;
}

std::optional<std::string_view> SymbolTable::name_at(uint16_t value) const {
  return chosen(preferred_, value);
}

std::optional<std::string_view> SymbolTable::stack_top_at(uint16_t value) const {
  return chosen(stack_top_, value);
}

// Any label outranks every equate, so where a value has a label the name shown is one.
std::optional<std::string_view> SymbolTable::label_at(uint16_t address) const {
  const auto at = preferred_.find(address);
  if (at == preferred_.end() || !symbols_[at->second].label) return std::nullopt;
  return symbols_[at->second].name;
}

// An empty prefix matches every name. The views last only as long as the loaded table.
std::vector<std::string_view> SymbolTable::names_starting(std::string_view prefix) const {
  std::vector<std::string_view> names;
  for (const Symbol& s : symbols_)
    if (s.name.size() >= prefix.size() &&
        same_letters(std::string_view(s.name).substr(0, prefix.size()), prefix))
      names.push_back(s.name);
  return names;
}

// Walks the whole list, because the indexes keep just one symbol for each value.
std::vector<std::string_view> SymbolTable::names_at(uint16_t value) const {
  std::vector<std::string_view> names;
  for (const Symbol& s : symbols_)
    if (s.value == value) names.push_back(s.name);
  return names;
}

}  // namespace debugger
