// painter.h: the keypad, the help overlay and the whole window drawn into a Picture.
//
// Owns the fonts and what it drew last: the labels as masks at the sizes in use, the keypad
// picture of the last layout, scale and key state (drawn again only when one changes) and the
// help text as last laid out.
// Offers Painter::open, keypad_picture, draw_help and draw_window.
// Takes the layout, the scale, the key states, the LCD levels and the palette as arguments.
//
//   a key:   2nd label (left)    [alpha] (right, on a pill)    in the strip above the key, half
//            an em apart, and an em from the labels of the keys beside it
//            +------------------+
//            |     main label    |  face; its shadow below; held: pressed in and lit
//            +------------------+  hovered: outlined, its PC keys in a box beside it
#pragma once

#include <algorithm>
#include <bitset>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "view/font.h"
#include "view/keypad_layout.h"
#include "view/picture.h"
#include "view/result.h"
#include "view/screen.h"

constexpr size_t MAX_KEYS = 64;

struct KeypadState {
  std::bitset<MAX_KEYS> held;     // by index in the layout: from the mouse or the PC keyboard
  std::optional<size_t> hovered;  // under the mouse pointer
  friend bool operator==(const KeypadState&, const KeypadState&) = default;
};

// Pixel sizes of the text at a scale (LCD pixels to window pixels), never below the least
// that reads well; the labels shrink from these only to fit their key.
constexpr int MIN_TEXT_PIXELS = 9;
constexpr int key_label_pixels(int scale, bool flat) {
  return std::max(MIN_TEXT_PIXELS, (flat ? 12 : 13) * scale / 4);
}
constexpr int shift_label_pixels(int scale) { return std::max(MIN_TEXT_PIXELS, 14 * scale / 4); }

class Painter {
 public:
  // The three fonts; a message naming the font package when one cannot be had.
  static Result<Painter> open();

  // The keypad at a scale, to_pixels(width and height of the layout) in size.
  const Picture& keypad_picture(const KeypadLayout& pad, int scale, const KeypadState& state);

  // The key table and the hotkeys over a dark veil that covers `area`, as large as the
  // calculator's scale and the UI's scale give them (the largest at which they fit).
  void draw_help(Picture& dst, const Rect& area, const KeypadLayout& pad, int scale);

  // The scale of the window's text beside the calculator's: the display's (its DPI against 96)
  // and the UI size chosen. The help's text is at least MIN_TEXT_PIXELS times the display's
  // scale (where it fits), and the UI size multiplies it, as both do the menus' text.
  struct UiScale {
    float display = 1, chosen = 1;
    friend bool operator==(const UiScale&, const UiScale&) = default;
  };
  void set_ui_scale(UiScale s) { ui_ = s; }

  // The window as it shows: bars, the LCD in its glass, the keypad (if the layout has one)
  // and the help overlay over all when `help` is set. `dst` is resized to the window.
  void draw_window(Picture& dst, const WindowLayout& w, const LcdLevels& lcd, Palette palette,
                   const KeypadLayout& pad, const KeypadState& state, bool help,
                   bool paused = false);

  // "paused" on a dark band across the middle of `over` (the LCD, or the frame), drawn at `scale`.
  void draw_paused(Picture& dst, const Rect& over, int scale);

  // Whether every label, 2nd and alpha label of a keypad has a glyph in its font.
  bool has_glyphs(const KeypadLayout& pad);

  // Where each label of a key goes at a scale (keypad pixels), at the size it is drawn once
  // fitted, and how wide it then is: what the drawing uses, and what tests check for
  // legibility. Arrow keys have none.
  struct Label {
    std::string text;
    Rect box;    // the room it has: the key's face, or the strip above the key
    Rect drawn;  // where its pixels go
    int pixels;  // em size
  };
  std::vector<Label> place_labels(const KeypadLayout& pad, size_t key, int scale);

 private:
  Painter(Font key, Font shift, Font mono);

  enum Face { KEY, SHIFT, MONO };
  // The alpha pill's text: a letter in bold, a word (SOLVE) in the narrower regular face.
  static Face pill_face(const std::string& s) { return s.size() > 3 ? SHIFT : KEY; }
  Font& font(Face f);
  const Mask& mask(Face f, const std::string& s, int pixels);
  // The largest size from `pixels` down to MIN_TEXT_PIXELS at which `fits(size)` holds
  // (MIN_TEXT_PIXELS when it never does).
  template <class Fits>
  int fit(int pixels, Fits fits);
  // A text's box, `w` wide, centred on the capitals' middle in `box` (left, centre or right).
  Rect align(Face f, int pixels, int w, const Rect& box, int where);
  void draw_key(Picture& p, const KeypadLayout& pad, size_t i, int scale, bool held, bool hovered);
  void draw_tooltip(Picture& p, const KeypadLayout& pad, size_t i, int scale);
  // Lays the help text out for an area: the largest size at which it fits, and each piece.
  void place_help(const KeypadLayout& pad, const Rect& area, int scale);

  Font key_, shift_, mono_;
  std::map<std::string, Mask> masks_;

  // The last keypad drawn.
  Picture keypad_;
  const KeypadLayout* keypad_pad_ = nullptr;
  int keypad_scale_ = 0;
  KeypadState keypad_state_;

  // The help overlay as last laid out.
  struct Placed {
    std::string text;
    int x, y;
    Rgba colour;
  };
  std::vector<Placed> help_;
  int help_pixels_ = 0;
  const KeypadLayout* help_pad_ = nullptr;
  Rect help_area_;
  int help_scale_ = 0;
  UiScale help_ui_, ui_;
};
