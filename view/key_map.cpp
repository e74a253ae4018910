// key_map.cpp: the user's key map file, line by line.
#include "view/key_map.h"

#include <cstdlib>
#include <cstring>

#include "machine/keypad.h"

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A calculator key by the scripts' name (any case) or by its label as printed on the key.
const char* calc_key(const KeypadLayout& pad, std::string_view word) {
  if (const CalcKey* k = find_calc_key(static_cast<uint8_t>(pad.model), word)) {
    if (find_key(pad, std::string_view(k->name))) return k->name;
  }
  for (const PadKey& k : pad.keys) {
    if (word == k.label) return k.name;
  }
  return nullptr;
}

// "U+00E9" or "u+23": the code point; 0 when it is none.
char32_t code_point(std::string_view s) {
  if (s.size() < 3 || s.size() > 8 || (s[0] != 'U' && s[0] != 'u') || s[1] != '+') return 0;
  char32_t c = 0;
  for (char h : s.substr(2)) {
    const char* digits = "0123456789abcdef";
    const char* at = std::strchr(digits, h >= 'A' && h <= 'F' ? h - 'A' + 'a' : h);
    if (!h || !at) return 0;
    c = c * 16 + static_cast<char32_t>(at - digits);
  }
  return c <= 0x10FFFF ? c : 0;
}

// One line into *m; the reason when it maps nothing.
std::string read_line(std::string_view line, const KeypadLayout& pad, const KeyNamed& key_named,
                      KeyMapping* m) {
  // The key's side ends at the first "=" after its first character, so that "=" itself can be
  // mapped ("= = STO").
  const size_t eq = line.find('=', 1);
  if (eq == std::string_view::npos) return "no PC key = calculator key";
  std::string_view calc = line.substr(eq + 1);
  // A comment may follow the keys, after a blank.
  for (size_t at = 1; at < calc.size(); ++at) {
    if (calc[at] == '#' && (calc[at - 1] == ' ' || calc[at - 1] == '\t')) {
      calc = calc.substr(0, at);
      break;
    }
  }
  calc = trimmed(calc);
  const std::string_view pc = trimmed(line.substr(0, eq));
  if (pc.empty()) return "no PC key or character before =";
  size_t n;
  const char32_t c = decode_utf8(pc, &n);
  if (c && n == pc.size()) {
    m->character = c;
  } else if (const char32_t u = code_point(pc)) {
    m->character = u;
  } else if (!(m->scancode = key_named(pc))) {
    return "no PC key is named " + std::string(pc);
  }
  // The keys: the whole side as one label ("STO→"), else words.
  if (const char* k = calc_key(pad, calc)) {
    m->keys.keys[0] = k;
    m->keys.count = 1;
    return "";
  }
  std::string_view rest = calc;
  while (!(rest = trimmed(rest)).empty()) {
    const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    const char* k = calc_key(pad, word);
    if (!k) return "the TI-" + std::to_string(pad.model) + " has no key " + std::string(word);
    if (m->keys.count == static_cast<int>(m->keys.keys.size()))
      return "more than " + std::to_string(m->keys.keys.size()) + " calculator keys";
    m->keys.keys[static_cast<size_t>(m->keys.count++)] = k;
  }
  if (m->keys.count == 0) return "no calculator key after =";
  return "";
}

}  // namespace

KeyMap parse_key_map(std::string_view text, const KeypadLayout& pad, const KeyNamed& key_named) {
  KeyMap map;
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    KeyMapping m;
    const std::string why = line.find('\0') != std::string_view::npos
                                ? "not text"
                                : read_line(line, pad, key_named, &m);
    if (!why.empty()) {
      map.problems.push_back({number, std::string(line), why});
      continue;
    }
    std::erase_if(map.mappings, [&](const KeyMapping& k) {
      return k.character == m.character && k.scancode == m.scancode;
    });
    map.mappings.push_back(m);
  }
  return map;
}
