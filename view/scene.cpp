// scene.cpp: what changed since the last picture, and only that drawn again.
#include "view/scene.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Keeps the window's picture up to date by comparing each new input with a copy of the last one
// drawn. update is the centre: it redraws only the changed pixels and keypad when it can, and
// otherwise goes through draw_all, which paints everything. After either kind of drawing, remember
// stores the input as the base of the next comparison. set_size must come before the first update,
// since it works out the layouts that drawing relies on.
bool same_palette(const std::vector<PaletteEntry>& kept, Palette now) {
  return kept.size() == now.size() && std::memcmp(kept.data(), now.data(), now.size_bytes()) == 0;
}

// A rectangle of source pixels as the window pixels they cover at `scale` from `origin`.
Rect on_window(const Rect& r, int x, int y, int scale) {
  // For example, source pixels {10, 5, 3, 2} at scale 3 from (20, 50) cover window pixels {50, 65,
  // 9, 6}.
  return {x + r.x * scale, y + r.y * scale, r.w * scale, r.h * scale};
}

}  // namespace

FrameLayout layout_frame(Size window) {
  FrameLayout f;
  // Whole division rounds down: a 1000 x 700 window gives min(3, 3) = 3, so a 960 x 600 frame at
  // (20, 50). A window smaller than the frame still gets scale 1, and the offsets below turn
  // negative.
  f.scale = std::max(1, std::min(window.w / SCREEN_W, window.h / SCREEN_H));
  const int w = SCREEN_W * f.scale, h = SCREEN_H * f.scale;
  f.frame = {(window.w - w) / 2, (window.h - h) / 2, w, h};
  return f;
}

// The keypad layout is held by reference and the painter by plain pointer, so both must outlive
// the scene. A null painter is allowed, and turns off the keypad, the help and the paused sign.
Scene::Scene(View view, const KeypadLayout& pad, Painter* painter)
    : view_(view), pad_(pad), painter_(painter) {}

void Scene::set_size(Size window, bool keypad) {
  size_ = window;
  layout_ = layout_window(pad_.lcd_width, keypad && painter_ && view_ == View::Calculator, window);
  frame_ = layout_frame(window);
  whole_ = true;
}

std::optional<size_t> Scene::key_at(int x, int y) const {
  if (view_ != View::Calculator) return std::nullopt;
  return window_key_at(layout_, pad_, x, y);
}

void Scene::remember(const SceneInput& in) {
  if (view_ == View::Frame) {
    levels_.assign(in.frame, in.frame + SCREEN_BYTES);
  } else {
    levels_.resize(static_cast<size_t>(in.lcd.width) * LCD_PIXEL_ROWS);
    for (int y = 0; y < LCD_PIXEL_ROWS; ++y) {
      // Rows are packed to lcd.width bytes here, whatever the source's stride; draw_lcd_changes
      // reads the copy with that same spacing.
      std::copy_n(in.lcd.first + static_cast<ptrdiff_t>(y) * in.lcd.stride, in.lcd.width,
                  &levels_[static_cast<size_t>(y * in.lcd.width)]);
    }
  }
  palette_.assign(in.palette.begin(), in.palette.end());
  keys_ = in.keys;
  // Stored after the painter test, just as update computes it. The raw flag would differ from
  // update's value without a painter and force a full redraw each time.
  help_ = in.help && painter_;
  paused_ = in.paused && painter_;
}

void Scene::draw_all(const SceneInput& in) {
  const bool help = in.help && painter_;
  if (view_ == View::Frame) {
    if (picture_.width != size_.w || picture_.height != size_.h)
      picture_ = Picture(size_.w, size_.h);
    fill(picture_, picture_.bounds(), {0, 0, 0, 255});
    draw_frame(in, {0, 0, SCREEN_W, SCREEN_H});
    // The paused sign goes on before the help, so the help is drawn over it.
    if (in.paused && painter_) painter_->draw_paused(picture_, frame_.frame, frame_.scale);
    if (help) painter_->draw_help(picture_, picture_.bounds(), pad_, frame_.scale);
  } else if (painter_) {
    painter_->draw_window(picture_, layout_, in.lcd, in.palette, pad_, in.keys, help, in.paused);
  } else {
    draw_glass(picture_, layout_, in.lcd, in.palette);
  }
}

void Scene::draw_frame(const SceneInput& in, const Rect& r) {
  std::array<Rgba, 256> colour;
  for (size_t i = 0; i < colour.size(); ++i) colour[i] = to_rgba(in.palette[i]);
  for (int y = r.y; y < r.bottom(); ++y) {
    for (int x = r.x; x < r.right(); ++x) {
      fill(picture_, on_window({x, y, 1, 1}, frame_.frame.x, frame_.frame.y, frame_.scale),
           colour[in.frame[y * SCREEN_W + x]]);
    }
  }
}

Rect Scene::draw_lcd_changes(const SceneInput& in) {
  const int w = in.lcd.width;
  // levels_ must hold a picture of this same width. update ensures that one exists, because whole_
  // keeps the first call away from here.
  const Rect r = changed_pixels(in.lcd.first, in.lcd.stride, levels_.data(), w, w, LCD_PIXEL_ROWS);
  if (r.empty()) return r;
  draw_lcd(picture_, layout_.lcd.x, layout_.lcd.y, in.lcd, in.palette, layout_.scale, r);
  return on_window(r, layout_.lcd.x, layout_.lcd.y, layout_.scale);
}

Rect Scene::draw_frame_changes(const SceneInput& in) {
  const Rect r = changed_pixels(in.frame, SCREEN_W, levels_.data(), SCREEN_W, SCREEN_W, SCREEN_H);
  if (r.empty()) return r;
  draw_frame(in, r);
  return on_window(r, frame_.frame.x, frame_.frame.y, frame_.scale);
}

std::vector<Rect> Scene::update(const SceneInput& in) {
  const bool help = in.help && painter_;
  // Key changes count only while the keypad is on show, which also means there is a painter to
  // draw it.
  const bool keys_changed = in.keys != keys_ && view_ == View::Calculator && keypad();
  const bool paused = in.paused && painter_;
  // whole_ is tested first: until the first full drawing there is no remembered picture to compare
  // with.
  if (!whole_ && help == help_ && paused == paused_ && same_palette(palette_, in.palette)) {
    if (!help && !paused) {
      std::vector<Rect> changed;
      const Rect pixels = view_ == View::Frame ? draw_frame_changes(in) : draw_lcd_changes(in);
      if (!pixels.empty()) changed.push_back(pixels);
      if (keys_changed) {
        copy(picture_, painter_->keypad_picture(pad_, layout_.scale, in.keys), layout_.keypad.x,
             layout_.keypad.y);
        changed.push_back(layout_.keypad);
      }
      // Must follow the drawing: stored earlier, the new levels would be compared with themselves
      // and no change would be found.
      remember(in);
      return changed;
    }
    // Under the help overlay a change shows through the veil, and the LCD under "paused": the
    // whole picture again.
    const Rect pixels =
        view_ == View::Frame
            ? changed_pixels(in.frame, SCREEN_W, levels_.data(), SCREEN_W, SCREEN_W, SCREEN_H)
            : changed_pixels(in.lcd.first, in.lcd.stride, levels_.data(), in.lcd.width,
                             in.lcd.width, LCD_PIXEL_ROWS);
    // Nothing visible differs, so the remembered state can stay as it is.
    if (pixels.empty() && !keys_changed) return {};
  }
  draw_all(in);
  remember(in);
  whole_ = false;
  return {picture_.bounds()};
}
