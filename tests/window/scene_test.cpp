// scene_test.cpp: the window's picture is drawn again only where what it shows changed, and
// what it then shows is what a whole drawing of the same moment shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/window/with_painter.h"
#include "view/scene.h"

namespace {

// A screen frame with a TI-83's LCD in it (rows 65.., columns 114..), through a grey ramp.
struct Screen {
  std::vector<uint8_t> frame = std::vector<uint8_t>(SCREEN_BYTES, 0);
  std::vector<PaletteEntry> palette = std::vector<PaletteEntry>(256);
  int left, width;

  // A 96-wide LCD starts at frame column 114 and any other width at column 98, so the 128-wide one
  // covers columns 98 to 225.
  explicit Screen(int lcd_width) : left(lcd_width == 96 ? 114 : 98), width(lcd_width) {
    for (int i = 0; i < 256; ++i) {
      // The ramp rises to 48 at level 128 and stays there above it: level 15 gives 15 * 48 / 128 =
      // 5, level 60 gives 22.
      const auto g = static_cast<uint8_t>(std::min(i, 128) * 48 / 128);
      palette[static_cast<size_t>(i)] = {g, g, g};
    }
    // Fills the 64 LCD rows (65 to 128) and a border two pixels wide on each side with level 128,
    // so a test can tell the light surround from the black 0 of the rest.
    for (int y = 63; y < 131; ++y) {
      for (int x = left - 2; x < left + width + 2; ++x)
        frame[static_cast<size_t>(y * SCREEN_W + x)] = 128;
    }
  }
  // A reference into the frame, so a write shows in the next input(). Nothing checks x and y: an x
  // past the width lands in the border.
  uint8_t& lcd(int x, int y) { return frame[static_cast<size_t>((65 + y) * SCREEN_W + left + x)]; }
  // The LCD pointer goes straight into the frame with SCREEN_W as its row step. The input points
  // into this Screen's own frame, so the Screen must outlive its use.
  SceneInput input(KeypadState keys = {}, bool help = false) const {
    return {{&frame[static_cast<size_t>(65 * SCREEN_W + left)], width, SCREEN_W},
            frame.data(),
            Palette(palette.data(), 256),
            keys,
            help};
  }
};

class SceneTest : public WithPainter {
 protected:
  // A scene that has drawn everything once.
  static Scene drawn(View view, int model, Size size, bool keypad, const SceneInput& in,
                     Painter* p = painter) {
    // The default painter is read at each call, not when the class is defined, so it is the one
    // SetUpTestSuite opened.
    Scene s(view, *keypad_layout(model), p);
    s.set_size(size, keypad);
    const std::vector<Rect> first = s.update(in);
    // An EXPECT, because gtest's ASSERT macros return without a value and this function returns a
    // Scene.
    EXPECT_EQ(first, std::vector<Rect>{(Rect{0, 0, size.w, size.h})})
        << "the first picture is whole";
    return s;
  }
};

// Comparing as text keeps a failure readable and makes the order of the rectangles count too.
std::string rects(const std::vector<Rect>& v) {
  std::string s;
  for (const Rect& r : v)
    s += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + "} ";
  return s;
}

}  // namespace

// Step after step the scene says what it drew again, and after each step its picture is the
// one a fresh scene draws whole from the same input.
TEST_F(SceneTest, RedrawsOnlyWhatChangedAndEndsWithTheWholePicture) {
  const KeypadLayout& pad = *keypad_layout(83);
  const size_t seven = *find_key(pad, "7"), enter = *find_key(pad, "ENTER");
  const Size size{500, 760};  // 4x with bars
  Screen screen(96);
  KeypadState keys;
  bool help = false;
  Scene scene = drawn(View::Calculator, 83, size, true, screen.input());
  const WindowLayout w = scene.layout();
  // lcd_px and the expected boxes below multiply by 4, so at another scale the steps would mean
  // nothing.
  ASSERT_EQ(w.scale, 4);
  // LCD pixels to window pixels: lcd_px(10, 20) is a 4 x 4 square, 40 right of and 80 below the
  // LCD's corner.
  auto lcd_px = [&](int x, int y, int n = 1, int h = 1) {
    return Rect{w.lcd.x + 4 * x, w.lcd.y + 4 * y, 4 * n, 4 * h};
  };

  // The steps build on each other: each change stays in screen, keys and help for the later ones,
  // so their order matters. The box around (3, 2) and (90, 60) counts both ends: 90 - 3 + 1 = 88
  // columns and 60 - 2 + 1 = 59 rows.
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<Rect> redrawn;
  };
  // clang-format off
  const Step steps[] = {
      {"nothing changed", [] {}, {}},
      {"one LCD pixel", [&] { screen.lcd(10, 20) = 15; }, {lcd_px(10, 20)}},
      {"two pixels far apart: the box around both", [&] { screen.lcd(3, 2) = 40, screen.lcd(90, 60) = 90; },
       {Rect{lcd_px(3, 2).x, lcd_px(3, 2).y, 4 * 88, 4 * 59}}},
      {"a pixel back to its old level", [&] { screen.lcd(10, 20) = 128; }, {lcd_px(10, 20)}},
      {"the frame outside the LCD is not shown", [&] { screen.frame[5] = 99; }, {}},
      {"a key held", [&] { keys.held[seven] = true; }, {w.keypad}},
      {"a key hovered, the LCD too", [&] { keys.hovered = enter, screen.lcd(0, 0) = 15; }, {lcd_px(0, 0), w.keypad}},
      {"the same hover again", [] {}, {}},
      {"help shown", [&] { help = true; }, {Rect{0, 0, 500, 760}}},
      {"under the help nothing changed", [] {}, {}},
      {"under the help a pixel changed", [&] { screen.lcd(50, 30) = 15; }, {Rect{0, 0, 500, 760}}},
      {"under the help the hover left", [&] { keys.hovered.reset(); }, {Rect{0, 0, 500, 760}}},
      {"help hidden", [&] { help = false; }, {Rect{0, 0, 500, 760}}},
      {"the palette changed", [&] { screen.palette[15] = {10, 10, 10}; }, {Rect{0, 0, 500, 760}}},
      {"a key released", [&] { keys.held[seven] = false; }, {w.keypad}},
  };
  // clang-format on
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Called even where nothing changed, since each update is measured against the one before.
    EXPECT_EQ(rects(scene.update(screen.input(keys, help))), rects(step.redrawn));
    Scene fresh(View::Calculator, pad, painter);
    fresh.set_size(size, true);
    (void)fresh.update(screen.input(keys, help));
    // The rectangles alone would not show a stale pixel outside them; comparing all the pixels
    // does.
    EXPECT_TRUE(scene.picture().pixels == fresh.picture().pixels)
        << "differs from the whole picture";
  }
}

TEST_F(SceneTest, ANewSizeOrLostPixelsDrawEverythingAgain) {
  Screen screen(128);
  Scene scene = drawn(View::Calculator, 86, face_size(128, true, 4), true, screen.input());
  EXPECT_TRUE(scene.update(screen.input()).empty());
  // The input is the same as before, so the whole redraw that follows comes from this call alone.
  scene.redraw();
  EXPECT_EQ(scene.update(screen.input()), std::vector<Rect>{scene.picture().bounds()});
  scene.set_size({1000, 1300}, true);
  EXPECT_EQ(scene.update(screen.input()), (std::vector<Rect>{{0, 0, 1000, 1300}}));
  // 128 * 7 = 896 fits in 1000, while 128 * 8 = 1024 does not.
  EXPECT_EQ(scene.scale(), 7);
  // The size is unchanged; dropping the keypad is enough to draw everything again.
  scene.set_size({1000, 1300}, false);
  EXPECT_EQ(scene.update(screen.input()), (std::vector<Rect>{{0, 0, 1000, 1300}}));
  EXPECT_FALSE(scene.keypad());
  KeypadState keys;
  keys.held[3] = true;
  EXPECT_TRUE(scene.update(screen.input(keys)).empty()) << "no keypad: a held key shows nowhere";
  EXPECT_FALSE(scene.key_at(450, 1000));
}

// -frame: the whole 320 x 200 frame at the largest whole scale, centred; a change is redrawn
// as the box of frame pixels it covers.
TEST_F(SceneTest, FrameViewShowsTheWholeScreenFrameScaled) {
  Screen screen(96);
  screen.frame[0] = 60;  // the frame's top left corner, outside the LCD
  Scene scene = drawn(View::Frame, 83, {1000, 700}, true, screen.input());
  // 1000 / 320 and 700 / 200 both give 3, so the frame takes 960 x 600 and leaves bars of 20 at
  // the sides and 50 above and below.
  EXPECT_EQ(scene.scale(), 3);
  const FrameLayout f = layout_frame({1000, 700});
  EXPECT_EQ(f.frame, (Rect{20, 50, 960, 600}));
  // A reference, so the checks after later updates read the new pixels through it.
  const Picture& p = scene.picture();
  EXPECT_EQ(p.at(19, 50), (Rgba{0, 0, 0, 255})) << "bar";
  EXPECT_EQ(p.at(20, 50), to_rgba(screen.palette[60])) << "frame pixel (0, 0)";
  // The last window pixel of the 3 x 3 block that frame pixel (0, 0) fills from (20, 50).
  EXPECT_EQ(p.at(22, 52), to_rgba(screen.palette[60]));
  // Column 112 and row 63 are the outer corner of the border, two pixels before the LCD at (114,
  // 65).
  EXPECT_EQ(p.at(20 + 112 * 3, 50 + 63 * 3), to_rgba(screen.palette[128]))
      << "the LCD's light frame";
  EXPECT_FALSE(scene.key_at(500, 400)) << "no keypad in the frame view";

  screen.lcd(0, 0) = 15;
  EXPECT_EQ(scene.update(screen.input()), (std::vector<Rect>{{20 + 114 * 3, 50 + 65 * 3, 3, 3}}));
  // The far corner of the redrawn 3 x 3 block, which shows that the block was filled to its end.
  EXPECT_EQ(p.at(20 + 114 * 3 + 2, 50 + 65 * 3 + 2), to_rgba(screen.palette[15]));
  KeypadState keys;
  keys.held[0] = true;
  EXPECT_TRUE(scene.update(screen.input(keys)).empty())
      << "held keys are not drawn in the frame view";
  EXPECT_EQ(scene.update(screen.input(keys, true)), std::vector<Rect>{p.bounds()})
      << "the help overlay";
}

TEST_F(SceneTest, WithoutFontsTheLcdAloneAndNoHelp) {
  Screen screen(96);
  Scene scene = drawn(View::Calculator, 83, {400, 728}, true, screen.input(), nullptr);
  // The keypad was asked for, but a scene without a painter reports none.
  EXPECT_FALSE(scene.keypad());
  EXPECT_TRUE(scene.update(screen.input({}, true)).empty()) << "no help to show";
  const Picture& p = scene.picture();
  const WindowLayout& w = scene.layout();
  EXPECT_EQ(p.at(w.glass.x, w.glass.y), to_rgba(screen.palette[128]));
  // bottom() is the first row below the glass, not its last one.
  EXPECT_EQ(p.at(w.glass.x, w.glass.bottom()), (Rgba{0, 0, 0, 255})) << "below the glass: a bar";
}
