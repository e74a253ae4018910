// screen.h: the calculator's LCD as the window shows it, and where everything sits in the
// window.
//
// Offers lcd_picture and draw_lcd (the blur levels of the 96 x 64 or 128 x 64 LCD through the
// grey palette, each LCD pixel a square of scale x scale), changed_pixels (where two pictures
// of levels differ), face_size, start_size and place_window (the window's size and place at
// the start, fitted to the desktop), layout_window (the LCD with its border above
// the keypad, at the largest whole scale that fits, centred with bars around), draw_glass (the
// bars and the LCD in its glass) and window_key_at (hit testing in window pixels).
// Takes the levels, the palette and the sizes as arguments; holds no state.
//
//   +--------------------------+  the face, centred in the window; bars where it is smaller
//   | glass: 2 px clear border |
//   |   LCD (96 or 128) x 64   |  (lcd_width + 4) x 68 LCD pixels
//   +--------------------------+
//   |  keypad (114 LCD pixels  |  as wide as the glass; hidden with -nokeypad
//   |  high, layout units / 4) |
//   +--------------------------+
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "display/display.h"
#include "view/keypad_layout.h"
#include "view/picture.h"

constexpr int LCD_PIXEL_ROWS = 64;
constexpr int LCD_BORDER = 2;             // LCD pixels of clear glass around the picture
constexpr int MIN_SCALE = 1;              // the LCD alone
constexpr int MIN_SCALE_WITH_KEYPAD = 3;  // the smallest at which the keypad's labels read well

// The blur levels of the LCD: 64 rows of `width` bytes, rows `stride` bytes apart (320 in
// the screen frame, `width` in a copy). Each level indexes the palette.
struct LcdLevels {
  const uint8_t* first;
  int width;  // 96 or 128
  int stride;
};

using Palette = std::span<const PaletteEntry, 256>;

// A palette entry's 6-bit levels as 8-bit colour: 0 stays black, 63 becomes full white.
constexpr Rgba to_rgba(const PaletteEntry& p) {
  auto c = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  return {c(p.r & 63), c(p.g & 63), c(p.b & 63), 255};
}

Picture lcd_picture(const LcdLevels& lcd, Palette palette, int scale);
// The LCD's top left corner at (x, y); only the LCD pixels in `part` when it is not empty.
void draw_lcd(Picture& dst, int x, int y, const LcdLevels& lcd, Palette palette, int scale,
              const Rect& part = {});

// The smallest rectangle holding every pixel in which two w x h pictures of levels differ
// (rows `a_stride` and `b_stride` bytes apart); empty when they are the same.
Rect changed_pixels(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int w, int h);

struct Size {
  int w, h;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

// The calculator's face (glass and, when shown, keypad) at a scale: the window's size at it.
Size face_size(int lcd_width, bool keypad, int scale);

// The largest whole scale from 1 to `most` at which something `one` pixels in size per unit
// of scale, with `extra` pixels more (a menu bar, a side area), fits `room`; 0 when not even 1
// does.
int largest_scale(Size one, Size extra, Size room, int most);

// The calculator's size at the start: the largest whole scale (up to `most`) at which the
// face and `extra` fit `room` (the desktop's usable area less the window's frame), with the
// keypad while it fits at MIN_SCALE_WITH_KEYPAD, else the LCD alone at any scale from 1.
struct StartSize {
  int scale;
  bool keypad;
  friend bool operator==(const StartSize&, const StartSize&) = default;
};
StartSize start_size(int lcd_width, bool keypad, Size extra, Size room, int most);

// The window manager's frame around a window, in pixels on each side.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// Where a window whose inside is `size` goes in the desktop's usable area, its frame around
// it: centred, and never left of or above the area (one larger than the area reaches out at
// the right and the bottom only). The inside's top left corner.
struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
};
Point place_window(Size size, const Rect& usable, const Borders& frame);

struct WindowLayout {
  int scale = 0;
  Size window{};
  Rect face;    // the calculator, centred; the rest of the window is bars
  Rect glass;   // the LCD with its clear border
  Rect lcd;     // the LCD's own pixels
  Rect keypad;  // empty when the keypad is hidden
};

// The largest whole scale at which the face fits the window (no smaller than MIN_SCALE or,
// with the keypad, MIN_SCALE_WITH_KEYPAD: a smaller window then shows the face cut).
WindowLayout layout_window(int lcd_width, bool keypad, Size window);

// The light of a clear LCD pixel: the glass around the picture shows it.
constexpr uint8_t CLEAR_LEVEL = 128;

// The whole window but the keypad: black bars, the glass in the clear pixels' light, the LCD.
void draw_glass(Picture& dst, const WindowLayout& w, const LcdLevels& lcd, Palette palette);

// The key under a window pixel; none off the keypad or when it is hidden.
std::optional<size_t> window_key_at(const WindowLayout& w, const KeypadLayout& pad, int x, int y);
