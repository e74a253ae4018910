// typed_keys.cpp: characters to the keys that type them, from the keypad's labels.
#include "view/typed_keys.h"

#include <string_view>

namespace {

// The characters a PC keyboard prints as a calculator prints them on its keys.
struct Sign {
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

// The code point that starts `text` (one, two or three bytes of UTF-8), and its length in *n;
// 0 (and *n 1) for a byte that starts none.
char32_t decode(std::string_view text, size_t* n) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto follows = [&](size_t i) { return i < text.size() && (b(i) & 0xC0) == 0x80; };
  *n = 1;
  if (b(0) < 0x80) return b(0);
  if ((b(0) & 0xE0) == 0xC0 && follows(1)) {
    *n = 2;
    return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
  }
  if ((b(0) & 0xF0) == 0xE0 && follows(1) && follows(2)) {
    *n = 3;
    return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  }
  return 0;
}

// The label as one code point ("π", "␣" as a space); 0 when it is not one character.
char32_t single(std::string_view label) {
  if (label.empty()) return 0;
  size_t n;
  const char32_t c = decode(label, &n);
  if (n != label.size()) return 0;
  return c == U'␣' ? U' ' : c;
}

const PadKey* labelled(const KeypadLayout& pad, char32_t c, const char* PadKey::*label) {
  for (const PadKey& k : pad.keys) {
    if (single(k.*label) == c) return &k;
  }
  return nullptr;
}

TypedKeys of(std::initializer_list<const char*> names) {
  TypedKeys t;
  for (const char* n : names) t.keys[static_cast<size_t>(t.count++)] = n;
  return t;
}

}  // namespace

std::string TypedKeys::joined() const {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += keys[static_cast<size_t>(i)];
  }
  return out;
}

TypedKeys typed_keys(const KeypadLayout& pad, char32_t c) {
  if (c >= '0' && c <= '9') {
    const PadKey* k = labelled(pad, c, &PadKey::label);
    return k ? of({k->name}) : TypedKeys{};
  }
  for (const Sign& s : SIGNS) {
    if (s.c == c && find_key(pad, std::string_view(s.key))) return of({s.key});
  }
  if (const PadKey* k = labelled(pad, c, &PadKey::alpha)) return of({"ALPHA", k->name});
  // A lower case letter: the TI-85/86 type it after 2nd ALPHA; the TI-82/83 have only capitals.
  if (c >= 'a' && c <= 'z') {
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
    const char32_t c = decode(utf8, &n);
    utf8.remove_prefix(n);
    if (c == 0) continue;
    if (TypedKeys t = typed_keys(pad, c); t.count) out.push_back(t);
  }
  return out;
}
