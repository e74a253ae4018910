// key_map.h: the user's own key map, PC keys and typed characters to calculator keys, read from
// a plain text file.
//
// Offers parse_key_map: the file's mappings for a model's keypad, and each line that is none,
// with its number and why. Calls the keypad layouts (view/keypad_layout.h) and the typed keys
// (view/typed_keys.h) only; the PC keys' names are resolved by the caller's function.
//
//   # a comment
//   F9 = 2ND SIN          a PC key by its name (SDL's names: F9, Insert, Right Ctrl, Keypad +)
//   ~ = 2ND POWER         a character (one, as typed), or U+0023 for one written by its number
//   Insert = x²           calculator keys by the scripts' names (MUL, 2ND) or their labels
//
// A line maps its PC key or character to one to three calculator keys, pressed in that order;
// a comment may follow them after a blank.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/keypad_layout.h"
#include "view/typed_keys.h"

struct KeyMapping {
  char32_t character = 0;  // a character typed, or
  int scancode = 0;        // a PC key (as the caller's names resolve it)
  TypedKeys keys;
};

struct KeyMapProblem {
  int line;          // from 1
  std::string text;  // the line as written
  std::string why;
};

struct KeyMap {
  std::vector<KeyMapping> mappings;  // a later line for the same key or character wins
  std::vector<KeyMapProblem> problems;
};

// The scancode of a PC key's name; 0 for a name of no key.
using KeyNamed = std::function<int(std::string_view name)>;

KeyMap parse_key_map(std::string_view text, const KeypadLayout& pad, const KeyNamed& key_named);
