// screen.cpp: the LCD's picture and the window's layout.
#include "view/screen.h"

#include <algorithm>
#include <array>

namespace {

// Works out where the LCD, its glass border and the keypad sit in a window, and paints the LCD's
// levels as squares of colour. Sizes are first taken at scale 1 and divided into the room
// available, so each LCD pixel covers a whole number of window pixels. layout_window feeds both
// the drawing and the hit test, which keeps clicks in line with what is seen. The functions work
// from their arguments alone.
constexpr int GLASS_ROWS = LCD_PIXEL_ROWS + 2 * LCD_BORDER;
constexpr int KEYPAD_ROWS = KEYPAD_HEIGHT / UNITS_PER_PIXEL;

Size glass_size(int lcd_width, int scale) {
  return {(lcd_width + 2 * LCD_BORDER) * scale, GLASS_ROWS * scale};
}

int min_scale(bool keypad) { return keypad ? MIN_SCALE_WITH_KEYPAD : MIN_SCALE; }

// The largest whole scale at which the face fits `room`; 0 when not even 1 does.
int fitting_scale(int lcd_width, bool keypad, Size room) {
  // The face grows in step with the scale, so dividing by its size at scale 1 is enough. A 96
  // pixel wide LCD alone is 100 x 68: a 640 x 480 room gives min(6, 7) = 6.
  const Size one = face_size(lcd_width, keypad, 1);
  return std::min(room.w / one.w, room.h / one.h);
}

}  // namespace

void draw_lcd(Picture& dst, int x, int y, const LcdLevels& lcd, Palette palette, int scale,
              const Rect& part) {
  std::array<Rgba, 256> colour;
  for (size_t i = 0; i < colour.size(); ++i) colour[i] = to_rgba(palette[i]);
  const Rect all{0, 0, lcd.width, LCD_PIXEL_ROWS};
  const Rect r = part.empty() ? all : part;
  // The part is cut to the LCD's own area, so a rectangle reaching outside it reads no levels
  // beyond the picture.
  for (int row = std::max(r.y, 0); row < std::min(r.bottom(), all.h); ++row) {
    const uint8_t* levels = lcd.first + static_cast<ptrdiff_t>(row) * lcd.stride;
    for (int col = std::max(r.x, 0); col < std::min(r.right(), all.w); ++col) {
      fill(dst, {x + col * scale, y + row * scale, scale, scale}, colour[levels[col]]);
    }
  }
}

Rect changed_pixels(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int w, int h) {
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* ra = a + static_cast<ptrdiff_t>(y) * a_stride;
    const uint8_t* rb = b + static_cast<ptrdiff_t>(y) * b_stride;
    if (std::equal(ra, ra + w, rb)) continue;
    // The row is known to differ somewhere, so both scans below stop inside it without a bounds
    // test.
    int l = 0, r = w - 1;
    while (ra[l] == rb[l]) ++l;
    while (ra[r] == rb[r]) --r;
    x0 = std::min(x0, l), x1 = std::max(x1, r);
    // Rows are visited downwards, so the latest differing row is the lowest. Differences at (3, 2)
    // and (7, 5) give the box {3, 2, 5, 4}.
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Picture lcd_picture(const LcdLevels& lcd, Palette palette, int scale) {
  Picture p(lcd.width * scale, LCD_PIXEL_ROWS * scale);
  draw_lcd(p, 0, 0, lcd, palette, scale);
  return p;
}

Size face_size(int lcd_width, bool keypad, int scale) {
  const Size glass = glass_size(lcd_width, scale);
  return {glass.w, glass.h + (keypad ? KEYPAD_ROWS * scale : 0)};
}

int largest_scale(Size one, Size extra, Size room, int most) {
  if (one.w <= 0 || one.h <= 0) return 0;
  const int s = std::min((room.w - extra.w) / one.w, (room.h - extra.h) / one.h);
  // Room smaller than extra can make the quotient negative, which becomes 0 here. most must not be
  // below 0, as std::clamp needs its bounds in order.
  return std::clamp(s, 0, most);
}

StartSize start_size(int lcd_width, bool keypad, Size extra, Size room, int most) {
  if (keypad) {
    const int s = largest_scale(face_size(lcd_width, true, 1), extra, room, most);
    // With a face of 100 x 182, no extra and a room of 800 x 580, the scale is 3 and the keypad
    // stays. At a height of 540 it would be 2, so the keypad goes and the 100 x 68 LCD alone gets
    // 7, if most allows.
    if (s >= MIN_SCALE_WITH_KEYPAD) return {s, true};
  }
  return {std::max(MIN_SCALE, largest_scale(face_size(lcd_width, false, 1), extra, room, most)),
          false};
}

Point place_window(Size size, const Rect& usable, const Borders& frame) {
  const int outer_w = size.w + frame.left + frame.right,
            outer_h = size.h + frame.top + frame.bottom;
  // The outer size is centred, and the border is added back at the end. A 600 wide inside with
  // borders of 5 in a 1000 wide area from 0 has its frame at 195 and its inside at 200.
  const int x = usable.x + std::max(0, (usable.w - outer_w) / 2);
  const int y = usable.y + std::max(0, (usable.h - outer_h) / 2);
  return {x + frame.left, y + frame.top};
}

WindowLayout layout_window(int lcd_width, bool keypad, Size window) {
  WindowLayout w;
  w.scale = std::max(fitting_scale(lcd_width, keypad, window), min_scale(keypad));
  w.window = window;
  const Size face = face_size(lcd_width, keypad, w.scale);
  // When the minimum scale is too large for the window, these offsets are negative and the face is
  // cut on both sides.
  w.face = {(window.w - face.w) / 2, (window.h - face.h) / 2, face.w, face.h};
  const Size glass = glass_size(lcd_width, w.scale);
  w.glass = {w.face.x, w.face.y, glass.w, glass.h};
  w.lcd = {w.glass.x + LCD_BORDER * w.scale, w.glass.y + LCD_BORDER * w.scale, lcd_width * w.scale,
           LCD_PIXEL_ROWS * w.scale};
  if (keypad) w.keypad = {w.face.x, w.glass.bottom(), face.w, face.h - glass.h};
  return w;
}

void draw_glass(Picture& dst, const WindowLayout& w, const LcdLevels& lcd, Palette palette) {
  if (dst.width != w.window.w || dst.height != w.window.h) dst = Picture(w.window.w, w.window.h);
  // The order matters: the glass covers part of the black, and the LCD covers the middle of the
  // glass.
  fill(dst, dst.bounds(), {0, 0, 0, 255});
  fill(dst, w.glass, to_rgba(palette[CLEAR_LEVEL]));
  draw_lcd(dst, w.lcd.x, w.lcd.y, lcd, palette, w.scale);
}

std::optional<size_t> window_key_at(const WindowLayout& w, const KeypadLayout& pad, int x, int y) {
  if (w.keypad.empty() || !w.keypad.contains(x, y)) return std::nullopt;
  // key_at is given a position counted from the keypad's own corner, not the window's.
  return key_at(pad, w.scale, x - w.keypad.x, y - w.keypad.y);
}
