// keypad_layout.h: the keypads of the TI-82, TI-83, TI-85 and TI-86 as data.
//
// Owns one table of keys per model, in the calculator's layout: each key's rectangle in
// layout units, its style (which sets its shape and colours), its main, 2nd and alpha labels,
// the matrix position it closes (group and data bit) or ON, and its name (the machine's name of
// the key). Offers keypad_layout, find_key, key_at (hit testing) and pc_keys_of (the PC keys
// that press a key, from the machine's table).
//
//   layout units: 4 to an LCD pixel; a keypad is as wide as the LCD and its 2-pixel border
//   TI-82/83: 400 x 456 units, 5 columns 76 apart    TI-85/86: 528 x 456, 5 columns 100 apart
//
//   row  TI-82/83                               TI-85/86
//   0    Y=    WINDOW ZOOM  TRACE GRAPH          F1    F2    F3    F4     F5
//   1    2nd   MODE   DEL   [arrows  ]           2nd   EXIT  MORE  [arrows  ]
//   2    ALPHA X,T,θ  STAT  [        ]           ALPHA x-VAR DEL   [        ]
//   3    MATH  MATRX  PRGM  VARS  CLEAR          GRAPH STAT  PRGM  CUSTOM CLEAR
//   4    x⁻¹   SIN    COS   TAN   ^              LOG   SIN   COS   TAN    ^
//   5    x²    ,      (     )     ÷              LN    EE    (     )      ÷
//   6    LOG   7      8     9     ×              x²    7     8     9      ×
//   7    LN    4      5     6     −              ,     4     5     6      −
//   8    STO▸  1      2     3     +              STO▸  1     2     3      +
//   9    ON    0      .     (−)   ENTER          ON    0     .     (−)    ENTER
//
// Each column is one group of the key matrix (the leftmost group 5, then 4, 3, 2, 1; the top
// row and 2nd, MODE/EXIT, DEL/MORE are group 6, the arrows group 0), the bits counting up
// from the bottom row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/keypad.h"
#include "view/picture.h"

constexpr int UNITS_PER_PIXEL = 4;  // layout units to an LCD pixel
constexpr int KEYPAD_HEIGHT = 456;  // layout units, every model (114 LCD pixels)
constexpr int LABEL_STRIP =
    17;                      // layout units: the strip above each key for its 2nd and alpha labels
constexpr int KEY_GAP = 12;  // layout units between the keys of a row, every model

// A key of the matrix (group 0..6, data bit 0..7), or the ON key, which has its own line.
struct KeyId {
  uint8_t group, bit;
  friend constexpr bool operator==(const KeyId&, const KeyId&) = default;
};
constexpr KeyId KEY_ON_ID{GROUP_ON, 0};

enum class KeyStyle : uint8_t {
  Top,       // the row of graph keys or F1-F5 just below the screen: flat
  Dark,      // functions: dark, white labels
  Light,     // digits, point and (−): light, dark labels
  Operator,  // ÷ × − + and ENTER
  Second,    // 2nd, in the colour of the 2nd labels
  Alpha,     // ALPHA, in the colour of the alpha labels
  Arrow,     // the four cursor keys: drawn as a triangle; the label is for the help
};

struct PadKey {
  const char* name;    // upper case, no spaces: "ENTER", "2ND", "MUL"; what scripts call it
  const char* label;   // on the key (UTF-8)
  const char* second;  // above the key, in the 2nd colour; "" for none
  const char* alpha;   // above the key, in the alpha colour; "" for none
  KeyId id;
  KeyStyle style;
  Rect rect;  // layout units
};

// The colours of one model's case, labels and keys.
struct KeyColours {
  Rgba face, text;
};
struct KeypadColours {
  Rgba body;            // the case around the keys
  Rgba second;          // 2nd labels
  Rgba alpha;           // alpha labels
  KeyColours style[7];  // by KeyStyle
};

struct KeypadLayout {
  int model;          // 82, 83, 85 or 86
  int lcd_width;      // 96 or 128 pixels
  int width, height;  // layout units
  std::span<const PadKey> keys;
  const KeypadColours* colours;
};

// The keypad of a model; nullptr for a number that is not one of the four.
const KeypadLayout* keypad_layout(int model);

std::optional<size_t> find_key(const KeypadLayout& pad, KeyId id);
std::optional<size_t> find_key(const KeypadLayout& pad, std::string_view name);

// A rectangle in layout units as pixels of a keypad drawn at `scale` (LCD pixels to window
// pixels); edges are rounded down, so keys that do not touch in units never touch in pixels.
constexpr Rect to_pixels(const Rect& r, int scale) {
  const int x0 = r.x * scale / UNITS_PER_PIXEL, y0 = r.y * scale / UNITS_PER_PIXEL;
  const int x1 = r.right() * scale / UNITS_PER_PIXEL, y1 = r.bottom() * scale / UNITS_PER_PIXEL;
  return {x0, y0, x1 - x0, y1 - y0};
}

// The key under a point of a keypad drawn at `scale`, the point relative to the keypad's
// top left corner; none between keys, on the labels above them and outside the keypad.
std::optional<size_t> key_at(const KeypadLayout& pad, int scale, int x, int y);

// The PC keys that press the key (machine/keypad.h codes), as the machine's table lists them.
std::span<const uint8_t> pc_keys_of(const KeypadLayout& pad, const PadKey& key);
