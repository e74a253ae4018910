// typed_keys.cpp: characters to the keys that type them, from the keypad's labels.
#include "view/typed_keys.h"

#include <string_view>

namespace {

// The characters a PC keyboard prints as a calculator prints them on its keys.
struct Sign {
  // Several characters may share one key: the ASCII hyphen and the true minus sign both give SUB.
  char32_t c;
  const char* key;
};
// clang-format off
constexpr Sign SIGNS[] = {
    {'+', "ADD"},    {'-', "SUB"},    {'*', "MUL"},  {'/', "DIV"},   {'^', "POWER"},
    {'(', "LPAREN"}, {')', "RPAREN"}, {',', "COMMA"}, {'.', "DOT"},  {U'−', "SUB"},
    {U'×', "MUL"},   {U'÷', "DIV"},
};
// clang-format on

// The label as one code point ("π", "␣" as a space); 0 when it is not one character.
char32_t single(std::string_view label) {
  if (label.empty()) return 0;
  size_t n;
  const char32_t c = decode_utf8(label, &n);
  // A longer label such as "SIN" decodes to S with n = 1, which is not its full length of 3, so it
  // cannot be taken for the letter S.
  if (n != label.size()) return 0;
  return c == U'␣' ? U' ' : c;
}

const PadKey* labelled(const KeypadLayout& pad, char32_t c, const char* PadKey::*label) {
  for (const PadKey& k : pad.keys) {
    // single returns 0 for labels that are not one character, so c must not be 0, or the first
    // such key would match. The callers below filter out 0 before they get here.
    if (single(k.*label) == c) return &k;
  }
  return nullptr;
}

TypedKeys of(std::initializer_list<const char*> names) {
  TypedKeys t;
  // There is no bounds check: a caller must not pass more names than keys can hold. The longest
  // list here has three.
  for (const char* n : names) t.keys[static_cast<size_t>(t.count++)] = n;
  return t;
}

// Each branch puts the top bits in the lead byte and six bits in each byte after it: U+03C0
// becomes CF 80.
void append_utf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Returns 0 for a malformed sequence with n = 1, so a caller steps over one byte and tries again.
// Empty text also sets n to 1, so test for it before removing n bytes. As an example, E2 88 92
// gives 2 << 12 | 8 << 6 | 0x12 = U+2212, with n = 3.
char32_t decode_utf8(std::string_view text, size_t* n) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto follows = [&](size_t i) { return i < text.size() && (b(i) & 0xC0) == 0x80; };
  *n = 1;
  if (text.empty()) return 0;
  if (b(0) < 0x80) return b(0);
  if ((b(0) & 0xE0) == 0xC0 && follows(1)) {
    *n = 2;
    return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
  }
  if ((b(0) & 0xF0) == 0xE0 && follows(1) && follows(2)) {
    *n = 3;
    return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  }
  if ((b(0) & 0xF8) == 0xF0 && follows(1) && follows(2) && follows(3)) {
    *n = 4;
    return (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
  }
  return 0;
}

std::string TypedKeys::joined() const {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += keys[static_cast<size_t>(i)];
  }
  return out;
}

TypedKeys typed_keys(const KeypadLayout& pad, char32_t c) {
  // Digits are looked up by the key's main label only; one that is not found there gives no keys,
  // without trying the ALPHA or 2nd labels.
  if (c >= '0' && c <= '9') {
    const PadKey* k = labelled(pad, c, &PadKey::label);
    return k ? of({k->name}) : TypedKeys{};
  }
  for (const Sign& s : SIGNS) {
    // A sign whose key this keypad lacks falls through to the ALPHA and 2nd labels below.
    if (s.c == c && find_key(pad, std::string_view(s.key))) return of({s.key});
  }
  if (const PadKey* k = labelled(pad, c, &PadKey::alpha)) return of({"ALPHA", k->name});
  // A lower case letter: the TI-85/86 type it after 2nd ALPHA; the TI-82/83 have only capitals.
  if (c >= 'a' && c <= 'z') {
    // Only capitals are looked up here: m becomes 109 - 97 + 65 = 77, which is M.
    if (const PadKey* k = labelled(pad, c - 'a' + 'A', &PadKey::alpha)) {
      return pad.model >= 85 ? of({"2ND", "ALPHA", k->name}) : of({"ALPHA", k->name});
    }
  }
  if (const PadKey* k = labelled(pad, c, &PadKey::second)) return of({"2ND", k->name});
  return {};
}

std::vector<TypedKeys> keys_of_text(const KeypadLayout& pad, std::string_view utf8) {
  std::vector<TypedKeys> out;
  while (!utf8.empty()) {
    size_t n;
    const char32_t c = decode_utf8(utf8, &n);
    utf8.remove_prefix(n);
    if (c == 0) continue;
    // Characters that no key types are dropped without a report; keys_of_paste is the one that
    // lists them.
    if (TypedKeys t = typed_keys(pad, c); t.count) out.push_back(t);
  }
  return out;
}

PastedKeys keys_of_paste(const KeypadLayout& pad, std::string_view utf8) {
  PastedKeys out;
  std::u32string skipped;
  while (!utf8.empty()) {
    size_t n;
    char32_t c = decode_utf8(utf8, &n);
    utf8.remove_prefix(n);
    // Only the \r is passed over; the \n that follows gives the single ENTER on the next turn.
    if (c == '\r' && !utf8.empty() && utf8.front() == '\n') continue;  // \r\n: one line end
    TypedKeys t = c == '\n' || c == '\r' ? of({"ENTER"}) : c ? typed_keys(pad, c) : TypedKeys{};
    if (t.count) {
      out.keys.push_back(t);
      // Counts characters, not key presses: a lower case letter typed with 2ND, ALPHA and its key
      // adds 1.
      ++out.typed;
      continue;
    }
    // Malformed bytes are reported as the replacement character. The change comes after the key
    // lookup, so it affects only the report.
    if (c == 0) c = U'\uFFFD';
    // Each skipped character is listed once, in order of first appearance. The search runs on
    // whole code points, since single UTF-8 bytes can be shared by different characters.
    if (skipped.find(c) == std::u32string::npos) {
      skipped += c;
      append_utf8(&out.skipped, c);
    }
  }
  return out;
}
