// typed_keys.h: the calculator keys that type a character, for a keyboard read by what its keys
// print rather than where they sit.
//
// Offers typed_keys (and keys_of_text, of a whole text): the keys a character takes on a model
// (by the script's key names, in the order they are pressed), from the keypad's labels: the
// character on a key ("7", "+" on ADD), else a letter or sign printed in the alpha colour
// (ALPHA first), else one printed in the 2nd colour (2ND first); keys_of_paste, of a text
// pasted (its lines ended by ENTER, what has no key named). Calls the keypad layouts
// (view/keypad_layout.h) only.
//
//   TI-83   '7' -> 7    '+' -> ADD    'A' and 'a' -> ALPHA MATH    'π' -> 2ND POWER    ' ' -> ALPHA 0
//   TI-86   '=' -> ALPHA STO    'a' -> 2ND ALPHA LOG (the TI-85/86 have lower case letters)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/keypad_layout.h"

struct TypedKeys {
  std::array<const char*, 3> keys{};  // script key names
  int count = 0;                      // 0: the model has no key for the character

  // "ALPHA MATH"
  std::string joined() const;
};

// The keys that type the character (a Unicode code point) on the keypad.
TypedKeys typed_keys(const KeypadLayout& pad, char32_t c);
// The keys of each character of UTF-8 text, in order (a keyboard's text event); characters the
// model has no key for, and bytes that are no UTF-8, are left out.
std::vector<TypedKeys> keys_of_text(const KeypadLayout& pad, std::string_view utf8);

// A pasted text's keys: each line's characters and ENTER at each line's end (\n or \r\n), the
// last line's too when the text ends in one. `skipped` holds each character with no key once
// (UTF-8, in the order first met; a byte that is no UTF-8 as U+FFFD), `typed` the count of
// characters that have keys; a line end counts as one.
struct PastedKeys {
  std::vector<TypedKeys> keys;
  int typed = 0;
  std::string skipped;
};
PastedKeys keys_of_paste(const KeypadLayout& pad, std::string_view utf8);
// The code point that starts UTF-8 text (1 to 4 bytes), and in *n its length; 0 (and *n 1) for
// a byte that starts none.
char32_t decode_utf8(std::string_view text, size_t* n);
