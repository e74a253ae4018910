// draw_test.cpp: the keypad, the LCD and the help overlay as drawn, in the real fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tests/window/with_painter.h"
#include "view/painter.h"
#include "view/png_file.h"

namespace {

constexpr int MODELS[] = {82, 83, 85, 86};

// A grey ramp like the display's and a picture with a dark block, a grey block and the rest
// clear.
struct Lcd {
  std::vector<uint8_t> levels;
  PaletteEntry palette[256]{};
  int width;

  explicit Lcd(int w) : levels(static_cast<size_t>(w) * 64, 128), width(w) {
    for (int i = 0; i < 256; ++i) {
      // Six-bit greys that rise to 48 at level 128 and stay there: level 15 gives 15 * 48 / 128 =
      // 5, level 70 gives 26.
      const auto g = static_cast<uint8_t>(std::min(i, 128) * 48 / 128);
      palette[i] = {g, g, g};
    }
    for (int y = 8; y < 20; ++y) {
      for (int x = 4; x < 20; ++x) levels[static_cast<size_t>(y * w + x)] = 15;
      for (int x = 30; x < 40; ++x) levels[static_cast<size_t>(y * w + x)] = 70;
    }
  }
  // Width is given twice because the rows are packed: the stride equals the width.
  LcdLevels view() const { return {levels.data(), width, width}; }
  Palette pal() const { return Palette(palette, 256); }
};

using Drawing = WithPainter;

int luminance(Rgba c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// How many pixels of the rectangle are within `tolerance` of the colour in every channel.
int count_near(const Picture& p, const Rect& r, Rgba c, int tolerance) {
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.bottom(), p.height); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.right(), p.width); ++x) {
      const Rgba q = p.at(x, y);
      n += std::abs(q.r - c.r) <= tolerance && std::abs(q.g - c.g) <= tolerance &&
           std::abs(q.b - c.b) <= tolerance;
    }
  }
  return n;
}

Rect grown(const Rect& r, int d) { return {r.x - d, r.y - d, r.w + 2 * d, r.h + 2 * d}; }

}  // namespace

TEST_F(Drawing, EveryLabelHasItsGlyphs) {
  for (int model : MODELS)
    EXPECT_TRUE(painter->has_glyphs(*keypad_layout(model))) << "TI-" << model;
}

// At every scale the window offers with the keypad, each label is drawn at a legible size and
// whole within its room: on the key, or in the strip above it; there no two labels of
// neighbouring keys are closer than a label's height, so that "A" of one key and "ANGLE" of the
// next do not read as one word, and a key's own 2nd and alpha labels (the alpha on its pill)
// are half a label's height apart.
TEST_F(Drawing, LabelsFitAndReadAtEveryScale) {
  for (int model : MODELS) {
    const KeypadLayout& pad = *keypad_layout(model);
    for (int scale = MIN_SCALE_WITH_KEYPAD; scale <= 12; ++scale) {
      SCOPED_TRACE("TI-" + std::to_string(model) + " at " + std::to_string(scale) + "x");
      const Rect all = to_pixels({0, 0, pad.width, pad.height}, scale);
      std::vector<std::pair<size_t, Painter::Label>> strip_labels;
      for (size_t i = 0; i < pad.keys.size(); ++i) {
        const Rect key = to_pixels(pad.keys[i].rect, scale);
        const std::vector<Painter::Label> labels = painter->place_labels(pad, i, scale);
        EXPECT_EQ(labels.empty(), pad.keys[i].style == KeyStyle::Arrow) << pad.keys[i].name;
        for (size_t n = 0; n < labels.size(); ++n) {
          const Painter::Label& l = labels[n];
          EXPECT_GE(l.pixels, 9) << l.text << ": at least 9 pixels to the em";
          EXPECT_GE(l.drawn.x, l.box.x) << l.text;
          EXPECT_LE(l.drawn.right(), l.box.right()) << l.text;
          EXPECT_GE(l.drawn.x, all.x) << l.text;
          EXPECT_LE(l.drawn.right(), all.right()) << l.text;
          if (n == 0) {
            EXPECT_TRUE(key.contains(l.drawn.x, l.drawn.y + l.drawn.h / 2))
                << l.text << " is on its key";
            continue;
          }
          EXPECT_LE(l.box.bottom(), key.y) << l.text << " is above its key";
          for (const auto& [other_key, other] : strip_labels) {
            if (other.box.y != l.box.y) continue;  // another row
            const int apart =
                std::max(other.drawn.x - l.drawn.right(), l.drawn.x - other.drawn.right());
            const int em = std::min(l.pixels, other.pixels);
            EXPECT_GE(apart, other_key == i ? em / 2 : em) << l.text << " and " << other.text;
          }
          strip_labels.emplace_back(i, l);
        }
      }
    }
  }
}

TEST_F(Drawing, KeypadShowsItsColoursAndLabels) {
  const KeypadLayout& pad = *keypad_layout(83);
  const Picture& p = painter->keypad_picture(pad, 4, {});
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 456);
  EXPECT_EQ(p.at(1, 1), pad.colours->body) << "the case in the corner";

  // Each key's face carries its colour and, where its label is drawn, ink of its text colour.
  for (const char* name : {"2ND", "ALPHA", "7", "ENTER", "MATH", "YEQU"}) {
    SCOPED_TRACE(name);
    const size_t i = *find_key(pad, name);
    const KeyColours& c = pad.colours->style[static_cast<int>(pad.keys[i].style)];
    const Rect key = to_pixels(pad.keys[i].rect, 4);
    EXPECT_GT(count_near(p, key, c.face, 2), key.w * key.h / 3);
    const Rect label = painter->place_labels(pad, i, 4)[0].drawn;
    EXPECT_GT(count_near(p, label, c.text, 40), 6) << "the label is drawn";
  }
  // The 2nd and alpha labels of MATH (TEST, A) in the strip above it, in their colours.
  const std::vector<Painter::Label> math = painter->place_labels(pad, *find_key(pad, "MATH"), 4);
  ASSERT_EQ(math.size(), 3u);
  EXPECT_GT(count_near(p, math[1].drawn, pad.colours->second, 40), 6);
  EXPECT_GT(count_near(p, math[2].drawn, pad.colours->alpha, 40), 6);
  EXPECT_LT(math[1].drawn.x, math[2].drawn.x) << "2nd left, alpha right";

  // The cursor keys' triangles point their way: more ink on the side of the base.
  const Rgba arrow_ink = pad.colours->style[static_cast<int>(KeyStyle::Arrow)].text;
  for (auto [name, base_second, vertical] : {std::tuple{"UP", true, true},
                                             {"DOWN", false, true},
                                             {"LEFT", true, false},
                                             {"RIGHT", false, false}}) {
    const Rect k = to_pixels(pad.keys[*find_key(pad, name)].rect, 4);
    const Rect first = vertical ? Rect{k.x, k.y, k.w, k.h / 2} : Rect{k.x, k.y, k.w / 2, k.h};
    const Rect second =
        vertical ? Rect{k.x, k.y + k.h / 2, k.w, k.h / 2} : Rect{k.x + k.w / 2, k.y, k.w / 2, k.h};
    const int ink_first = count_near(p, first, arrow_ink, 0),
              ink_second = count_near(p, second, arrow_ink, 0);
    EXPECT_GT(ink_first + ink_second, 20) << name;
    EXPECT_EQ(ink_second > ink_first, base_second) << name;
  }
}

TEST_F(Drawing, AHeldKeyLightsUpAndNothingElseChanges) {
  for (int model : MODELS) {
    const KeypadLayout& pad = *keypad_layout(model);
    for (const char* name : {"ENTER", "ON", "7", "UP", "2ND"}) {
      SCOPED_TRACE("TI-" + std::to_string(model) + " " + name);
      const size_t i = *find_key(pad, name);
      // A copy, not a reference, so the second keypad_picture call cannot change the first picture
      // before the two are compared.
      const Picture up = painter->keypad_picture(pad, 4, {});
      KeypadState state;
      state.held[i] = true;
      const Picture held = painter->keypad_picture(pad, 4, state);
      const Rect key = to_pixels(pad.keys[i].rect, 4);
      // Changes up to 2 pixels outside the rectangle still count as the key's own.
      const Rect near = grown(key, 2);
      int changed_on_key = 0, changed_elsewhere = 0, brighter = 0;
      for (int y = 0; y < up.height; ++y) {
        for (int x = 0; x < up.width; ++x) {
          if (up.at(x, y) == held.at(x, y)) continue;
          if (near.contains(x, y)) {
            ++changed_on_key;
            brighter += luminance(held.at(x, y)) > luminance(up.at(x, y));
          } else {
            ++changed_elsewhere;
          }
        }
      }
      EXPECT_GT(changed_on_key, key.w * key.h / 2);
      EXPECT_GT(brighter, changed_on_key / 2) << "lit, not darkened";
      EXPECT_EQ(changed_elsewhere, 0);
    }
  }
}

TEST_F(Drawing, AHoveredKeyIsOutlinedAndShowsItsPcKeys) {
  const KeypadLayout& pad = *keypad_layout(86);
  for (const char* name : {"7", "ENTER", "F1"}) {  // the bottom row shows its box above the key
    SCOPED_TRACE(name);
    const size_t i = *find_key(pad, name);
    const Picture plain = painter->keypad_picture(pad, 4, {});
    KeypadState state;
    state.hovered = i;
    const Picture hovered = painter->keypad_picture(pad, 4, state);
    const Rect key = to_pixels(pad.keys[i].rect, 4);
    EXPECT_EQ(hovered.at(key.x + key.w / 2, key.y), (Rgba{255, 255, 255, 255})) << "outlined";
    // The box with the PC keys: pale, with dark text, touching the key's column.
    const Rect column{key.x, 0, key.w, hovered.height};
    // The column runs the full height of the picture because the box may lie above or below the
    // key. The plain picture must have no pixel of this exact colour there, so what is counted
    // comes from the box.
    EXPECT_GT(count_near(hovered, column, {0xFF, 0xFB, 0xD8, 255}, 0), 60);
    EXPECT_EQ(count_near(plain, column, {0xFF, 0xFB, 0xD8, 255}, 0), 0);
  }
}

TEST_F(Drawing, WindowShowsTheLcdInItsGlassAboveTheKeypadWithBlackBars) {
  const Lcd lcd(96);
  const KeypadLayout& pad = *keypad_layout(83);
  const WindowLayout w = layout_window(96, true, {500, 760});  // 4x, bars all round
  Picture win;
  painter->draw_window(win, w, lcd.view(), lcd.pal(), pad, {}, false);
  ASSERT_EQ(win.width, 500);
  ASSERT_EQ(win.height, 760);
  const Rgba black{0, 0, 0, 255};
  EXPECT_EQ(win.at(0, 0), black);
  EXPECT_EQ(win.at(w.face.x - 1, 400), black);
  EXPECT_EQ(win.at(w.face.right(), 400), black);
  EXPECT_EQ(win.at(250, w.face.bottom()), black);

  const Rgba clear = to_rgba(lcd.palette[128]), dark = to_rgba(lcd.palette[15]),
             grey = to_rgba(lcd.palette[70]);
  EXPECT_EQ(win.at(w.glass.x, w.glass.y), clear) << "the border";
  EXPECT_EQ(win.at(w.lcd.x + 4 * 4, w.lcd.y + 8 * 4), dark) << "LCD pixel (4, 8)";
  EXPECT_EQ(win.at(w.lcd.x + 19 * 4 + 3, w.lcd.y + 19 * 4 + 3), dark)
      << "the last pixel of the dark block";
  EXPECT_EQ(win.at(w.lcd.x + 20 * 4, w.lcd.y + 19 * 4), clear);
  EXPECT_EQ(win.at(w.lcd.x + 35 * 4, w.lcd.y + 10 * 4), grey) << "a grey level stays grey";

  const Picture& keypad = painter->keypad_picture(pad, 4, {});
  for (auto [x, y] : {std::pair{0, 0}, {200, 300}, {399, 455}}) {
    EXPECT_EQ(win.at(w.keypad.x + x, w.keypad.y + y), keypad.at(x, y));
  }
}

TEST_F(Drawing, HelpOverlayDarkensTheWindowAndWritesOnIt) {
  const Lcd lcd(128);
  const KeypadLayout& pad = *keypad_layout(85);
  for (bool keypad : {true, false}) {
    SCOPED_TRACE(keypad ? "with the keypad" : "LCD alone");
    // The window has exactly the face's size, so there are no bars: already black, they could not
    // get darker and would count against the three quarters below.
    const WindowLayout w = layout_window(128, keypad, face_size(128, keypad, 4));
    Picture plain, help;
    painter->draw_window(plain, w, lcd.view(), lcd.pal(), pad, {}, false);
    painter->draw_window(help, w, lcd.view(), lcd.pal(), pad, {}, true);
    int darker = 0, light_text = 0;
    for (size_t i = 0; i < help.pixels.size(); ++i) {
      darker += luminance(help.pixels[i]) < luminance(plain.pixels[i]);
      light_text += luminance(help.pixels[i]) > 100;  // the veil leaves nothing this bright
    }
    EXPECT_GT(darker, static_cast<int>(help.pixels.size()) * 3 / 4);
    EXPECT_GT(light_text, 500) << "text on the veil";
  }
}

TEST(LcdPicture, SixBitGreysBecomeFullRange) {
  // Six bits become eight as v * 4 + v / 16: 63 gives 252 + 3 = 255, 32 gives 128 + 2 = 130, and
  // 48 gives 192 + 3 = 195.
  EXPECT_EQ(to_rgba({0, 63, 32}), (Rgba{0, 255, 130, 255}));
  EXPECT_EQ(to_rgba({48, 48, 48}), (Rgba{195, 195, 195, 255})) << "the clear LCD ground";
}

TEST(LcdPicture, LevelsThroughThePaletteAtEachScale) {
  // Levels in a 320-wide screen frame, read through its stride.
  std::vector<uint8_t> frame(320 * 200, 0);
  PaletteEntry palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(i / 4), static_cast<uint8_t>(63 - i / 4), 63};
  const int left = 98, top = 65;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x)
      frame[static_cast<size_t>((top + y) * 320 + left + x)] = static_cast<uint8_t>(x + y);
  }
  const LcdLevels lcd{&frame[top * 320 + left], 128, 320};
  for (int scale : {1, 2, 5}) {
    const Picture p = lcd_picture(lcd, Palette(palette, 256), scale);
    ASSERT_EQ(p.width, 128 * scale);
    ASSERT_EQ(p.height, 64 * scale);
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 63}, {127, 63}, {50, 20}}) {
      const PaletteEntry& e = palette[x + y];
      const Rgba want{static_cast<uint8_t>(e.r * 4 + e.r / 16),
                      static_cast<uint8_t>(e.g * 4 + e.g / 16), 255, 255};
      EXPECT_EQ(p.at(x * scale, y * scale), want) << x << "," << y;
      EXPECT_EQ(p.at(x * scale + scale - 1, y * scale + scale - 1), want) << x << "," << y;
    }
  }
}

// ZELKORA_KEYPAD_PNG=dir writes every keypad at every scale offered with it, to look at by eye.
TEST_F(Drawing, KeypadPicturesForTheEye) {
  const char* dir = std::getenv("ZELKORA_KEYPAD_PNG");
  if (!dir) GTEST_SKIP() << "set ZELKORA_KEYPAD_PNG to a folder to write the pictures";
  for (int model : MODELS) {
    for (int scale = MIN_SCALE_WITH_KEYPAD; scale <= 6; ++scale) {
      const std::string path =
          std::string(dir) + "/ti" + std::to_string(model) + "-" + std::to_string(scale) + "x.png";
      EXPECT_TRUE(write_png(path, painter->keypad_picture(*keypad_layout(model), scale, {})).ok())
          << path;
    }
  }
}
