// typed_keys.cpp: characters to the keys that type them, from the keypad's labels.
#include "view/typed_keys.h"

#include <string_view>

namespace {

// The characters a PC keyboard prints as a calculator prints them on its keys.
struct Sign {
  char32_t c;
  const char* key;
};
constexpr Sign SIGNS[] = {
    {'+', "ADD"},    {'-', "SUB"},    {'*', "MUL"},  {'/', "DIV"},   {'^', "POWER"},
    {'(', "LPAREN"}, {')', "RPAREN"}, {',', "COMMA"}, {'.', "DOT"},  {U'−', "SUB"},
    {U'×', "MUL"},   {U'÷', "DIV"},
};

// The label as one code point ("π", "␣" as a space); 0 when it is not one character.
char32_t single(std::string_view label) {
  if (label.empty()) return 0;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(label[i]); };
  char32_t c;
  size_t n;
  if (b(0) < 0x80) {
    c = b(0), n = 1;
  } else if ((b(0) & 0xE0) == 0xC0 && label.size() >= 2) {
    c = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu), n = 2;
  } else if ((b(0) & 0xF0) == 0xE0 && label.size() >= 3) {
    c = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu), n = 3;
  } else {
    return 0;
  }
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
