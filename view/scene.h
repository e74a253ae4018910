// scene.h: the window's picture, drawn again only where what it shows has changed.
//
// Owns the picture as last drawn and what it was drawn from: the LCD's levels (or, in the
// frame view, the whole 320 x 200 screen frame), the palette, the keypad state and the help
// flag, and the window's layout. Offers Scene (its two views: the calculator, that is the LCD
// in its glass above the keypad, and the old full frame), set_size, redraw, update (brings the
// picture up to date and says which rectangles of the window changed: none when the picture
// is as it was) and the layout for hit testing.
// Takes the painter that draws the keypad and the help overlay; without one (no fonts) the
// calculator view is the LCD alone and there is no help overlay.
//
//   update:  size, palette or help changed    -> the whole window
//            help shown and anything changed  -> the whole window (the veil covers all)
//            LCD pixels changed               -> the box around them
//            keys held or hovered changed     -> the keypad
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "view/painter.h"
#include "view/screen.h"

enum class View { Calculator, Frame };

// The old look: the whole screen frame, scaled by a whole number and centred with bars.
struct FrameLayout {
  int scale = 0;
  Rect frame;  // in the window
};
FrameLayout layout_frame(Size window);

// What the window would show now.
struct SceneInput {
  LcdLevels lcd;         // the LCD's area of the frame
  const uint8_t* frame;  // the whole frame, SCREEN_W x SCREEN_H levels
  Palette palette;
  KeypadState keys;
  bool help;
  bool paused = false;  // the calculator is paused: said over the LCD
};

class Scene {
 public:
  Scene(View view, const KeypadLayout& pad, Painter* painter);

  // A window of this size, with or without the keypad (the calculator view; without a painter
  // never with it). The next update draws everything.
  void set_size(Size window, bool keypad);
  // The window lost its pixels (uncovered, shown again): the next update draws everything.
  void redraw() { whole_ = true; }

  // Draws what differs from the last update; the window's rectangles that changed.
  std::vector<Rect> update(const SceneInput& in);

  const Picture& picture() const { return picture_; }
  View view() const { return view_; }
  bool keypad() const { return !layout_.keypad.empty(); }
  // LCD pixels to window pixels (in the frame view, frame pixels to window pixels).
  int scale() const { return view_ == View::Frame ? frame_.scale : layout_.scale; }
  const WindowLayout& layout() const { return layout_; }
  // The key under a window pixel: none off the keypad, in the frame view or without it.
  std::optional<size_t> key_at(int x, int y) const;

 private:
  void draw_all(const SceneInput& in);
  void draw_frame(const SceneInput& in, const Rect& frame_pixels);
  Rect draw_lcd_changes(const SceneInput& in);
  Rect draw_frame_changes(const SceneInput& in);
  void remember(const SceneInput& in);

  View view_;
  const KeypadLayout& pad_;
  Painter* painter_;
  Size size_{};
  WindowLayout layout_;
  FrameLayout frame_;
  Picture picture_;

  // What the picture shows now.
  bool whole_ = true;
  std::vector<uint8_t> levels_;  // the LCD's (width x 64) or the frame's (320 x 200)
  std::vector<PaletteEntry> palette_;
  KeypadState keys_;
  bool help_ = false;
  bool paused_ = false;
};
