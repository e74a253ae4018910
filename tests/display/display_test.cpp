// The screen: grey palette, LCD frame, the blitters' blur and sources, and the snapshot bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/z80.h"
#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"
#include "tests/lib/tempdir.h"

namespace {

constexpr int DISPLAY_TOP = 65;  // screen row of the LCD's top row
constexpr int REFRESHES_TO_SETTLE = 41;

int display_left() { return (CALC == 82 || CALC == 83) ? 114 : 98; }
int display_width() { return (CALC == 82 || CALC == 83) ? 96 : 128; }
uint8_t& screen(int row, int col) { return video_frame[row * SCREEN_W + col]; }
uint8_t& lcd(int y, int x) { return screen(DISPLAY_TOP + y, display_left() + x); }

void use_model(int calc) {
  CALC = static_cast<uint8_t>(calc);
  std::memset(VidRAM, 0, sizeof VidRAM);
  std::memset(RAM, 0, sizeof RAM);
  VidScroll = 0;
  VidOffset = 0x3C;
}

void refresh(int times) {
  for (int i = 0; i < times; ++i) DrawScreen();
}

// A fixed pseudo-random fill, so that every bit position of every byte gets both values.
void fill_pattern(uint8_t* p, size_t n, uint32_t seed) {
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    p[i] = static_cast<uint8_t>(seed >> 16);
  }
}

std::vector<uint8_t> snapshot() {
  std::vector<uint8_t> bmp(SNAPSHOT_BYTES_MAX);
  bmp.resize(static_cast<size_t>(EncodeSnapShot(bmp.data())));
  return bmp;
}

bool dark(const uint8_t* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// After a fresh InitDisplay and 41 refreshes, every LCD pixel is 15 (dark) or 128 (clear);
// `row_of(y)` gives the display-memory bytes that screen row y must show.
void expect_display_shows(const std::function<const uint8_t*(int)>& row_of, const char* what) {
  for (int y = 0; y < 64; ++y) {
    const uint8_t* src = row_of(y);
    for (int x = 0; x < display_width(); ++x) {
      const int want = dark(src, x) ? 15 : 128;
      if (lcd(y, x) != want) {
        ADD_FAILURE() << what << ": LCD pixel row " << y << " column " << x << " is "
                      << int(lcd(y, x)) << ", want " << want;
        return;
      }
    }
  }
}

}  // namespace

// --- palette and frame --------------------------------------------------------------------

// The greys a viewer sees through the palette (0..63): a clear pixel light grey, a dark one
// nearly black, the fade between them never going back, a blinking pixel a steady middle grey.
TEST(Palette, GreysSeenOfClearDarkFadingAndBlinkingPixels) {
  use_model(83);
  video_palette[200] = {1, 2, 3};  // entries past 128 are left as they were
  InitDisplay();
  EXPECT_EQ(video_mode, 0x13);
  auto grey = [](int x) {
    const PaletteEntry& e = video_palette[lcd(0, x)];
    EXPECT_TRUE(e.r == e.g && e.g == e.b) << "pixel " << x << " is not grey";
    return int{e.r};
  };
  refresh(1);
  EXPECT_EQ(grey(0), 48) << "clear";
  VidRAM[0] = 0x80;  // pixel 0 dark from now on
  std::vector<int> seen;
  for (int i = 0; i < REFRESHES_TO_SETTLE; ++i) {
    refresh(1);
    seen.push_back(grey(0));
  }
  EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << "the fade never goes back";
  EXPECT_EQ(seen.back(), 1) << "dark";
  EXPECT_EQ(seen[REFRESHES_TO_SETTLE - 2], 1) << "settled one refresh before";
  EXPECT_EQ(grey(1), 48) << "its neighbour stays clear";

  InitDisplay();
  std::vector<int> blink;
  for (int i = 0; i < 200; ++i) {
    VidRAM[0] = i % 2 ? 0x00 : 0x80;
    refresh(1);
    if (i >= 196) blink.push_back(grey(0));
  }
  EXPECT_EQ(blink, (std::vector<int>{32, 34, 32, 34})) << "dark every other refresh";
  EXPECT_EQ(video_palette[200].r, 1);
  EXPECT_EQ(video_palette[200].b, 3);
}

TEST(Frame, LightRectangleOnBlackForEachDisplayWidth) {
  // clang-format off
  struct Case { const char* name; int calc, left, right; } cases[] = {
      {"TI-82", 82, 112, 211}, {"TI-83", 83, 112, 211},
      {"TI-85", 85, 96, 227},  {"TI-86", 86, 96, 227},
  };
  // clang-format on
  for (const Case& c : cases) {
    use_model(c.calc);
    std::memset(video_frame, 0x55, sizeof video_frame);
    InitDisplay();
    int wrong = 0;
    for (int r = 0; r < SCREEN_H; ++r) {
      for (int col = 0; col < SCREEN_W; ++col) {
        const bool in = r >= 63 && r <= 130 && col >= c.left && col <= c.right;
        if (screen(r, col) != (in ? 128 : 0) && wrong++ < 3) {
          ADD_FAILURE() << c.name << ": row " << r << " column " << col << " is "
                        << int(screen(r, col));
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(Frame, InitDisplayAgainRestartsTheDisplayLight) {
  use_model(83);
  InitDisplay();
  std::vector<uint8_t> first(video_frame, video_frame + SCREEN_BYTES);
  std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
  refresh(5);
  InitDisplay();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), video_frame));
}

// --- the blur -----------------------------------------------------------------------------

TEST(Blur, FadeTakesFortyOneRefreshesEachWay) {
  struct Case {
    const char* name;
    uint8_t fill;  // display memory during the fade
    int first[7];  // the pixel after refreshes 1 to 7
    int rest;      // where it settles, after exactly 41 refreshes
  } cases[] = {
      {"light to dark", 0xFF, {120, 113, 106, 100, 94, 89, 84}, 15},
      {"dark to light", 0x00, {23, 30, 37, 43, 49, 54, 59}, 128},
  };
  use_model(83);
  InitDisplay();
  for (const Case& c : cases) {  // the second fade starts where the first one rests
    std::memset(VidRAM, c.fill, VIDRAM_SHOWN);
    for (int i = 0; i < 7; ++i) {
      DrawScreen();
      EXPECT_EQ(lcd(10, 10), c.first[i]) << c.name << ", refresh " << i + 1;
    }
    refresh(REFRESHES_TO_SETTLE - 8);
    EXPECT_NE(lcd(10, 10), c.rest) << c.name << ", after 40 refreshes";
    DrawScreen();
    EXPECT_EQ(lcd(10, 10), c.rest) << c.name << ", after 41 refreshes";
    refresh(10);
    EXPECT_EQ(lcd(10, 10), c.rest) << c.name << ", resting";
  }
}

TEST(Blur, AllDarkDisplayLeavesTheBorderLight) {
  for (int calc : {83, 86}) {
    use_model(calc);
    InitDisplay();
    std::memset(VidRAM, 0xFF, VIDRAM_SHOWN);
    std::memset(RAM, 0xFF, RAM_BYTES);
    refresh(REFRESHES_TO_SETTLE);
    const int w = display_width();
    for (int y = -2; y < 66; ++y) {
      for (int x = -2; x < w + 2; ++x) {
        const bool border = y < 0 || y >= 64 || x < 0 || x >= w;
        ASSERT_EQ(lcd(y, x), border ? 128 : 15) << "TI-" << calc << " row " << y << " col " << x;
      }
    }
    EXPECT_EQ(lcd(-3, 0), 0) << "outside the frame stays black";
  }
}

TEST(Blur, BlinkingPixelsSettleIntoGreyCycles) {
  struct Case {
    const char* name;
    bool start_dark;
    std::vector<bool> dark_pattern;  // one entry per refresh, repeated
    std::vector<int> cycle;          // the values after each refresh of the pattern, once settled
  } cases[] = {
      {"every other refresh from light", false, {true, false}, {75, 79}},
      {"every other refresh from dark", true, {true, false}, {64, 68}},
      {"one refresh in four", false, {true, false, false, false}, {105, 107, 109, 111}},
      {"three refreshes in four", false, {false, true, true, true}, {47, 45, 43, 41}},
  };
  for (const Case& c : cases) {
    use_model(83);
    InitDisplay();
    std::memset(VidRAM, c.start_dark ? 0xFF : 0x00, VIDRAM_SHOWN);
    refresh(REFRESHES_TO_SETTLE);
    const size_t n = c.dark_pattern.size();
    std::vector<int> seen;
    for (size_t i = 0; i < 400 * n; ++i) {
      std::memset(VidRAM, c.dark_pattern[i % n] ? 0xFF : 0x00, VIDRAM_SHOWN);
      DrawScreen();
      if (i >= 399 * n) seen.push_back(lcd(30, 40));
    }
    EXPECT_EQ(seen, c.cycle) << c.name;
    EXPECT_EQ(lcd(30, 41), lcd(30, 40)) << c.name << ": neighbours in one word agree";
  }
}

// Rows at rest are not drawn again, and that must never show: every refresh gives the picture
// a refresh of every row gives (the blur done here pixel by pixel), whatever changes between
// refreshes: one row of display memory, a whole screen, a scroll, the frame written from
// outside (as InitDisplay and the script's settling do), the other model's display.
TEST(Blur, RowsAtRestGiveThePictureOfAWholeRefresh) {
  struct Change {
    const char* name;
    void (*apply)();
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"one byte of one row",
       [] {
         VidRAM[5 * 12 + 3] ^= 0x10;
         RAM[0x3C00 + 9 * 16 + 15] ^= 0x01;
       }},
      {"every row",
       [] {
         fill_pattern(VidRAM, VIDRAM_SHOWN, 3);
         fill_pattern(RAM, sizeof RAM, 3);
       }},
      {"a scroll",
       [] {
         VidScroll = static_cast<uint8_t>(VidScroll + 7);
         VidOffset ^= 1;
       }},
      {"the frame from outside",
       [] {
         for (int x = 0; x < display_width(); ++x) lcd(20, x) = LCD_CLEAR;
       }},
      {"the whole frame again", [] { InitDisplay(); }},
  };
  for (int calc : {83, 86, 83}) {
    use_model(calc);
    InitDisplay();
    fill_pattern(VidRAM, VIDRAM_SHOWN, 1);
    fill_pattern(RAM, sizeof RAM, 2);
    // Each change comes to a display at rest, and the refreshes after it run until it rests
    // again.
    for (const Change& change : changes) {
      change.apply();
      for (int i = 0; i < 2 * REFRESHES_TO_SETTLE; ++i) {
        std::vector<uint8_t> want(video_frame, video_frame + SCREEN_BYTES);
        for (int y = 0; y < 64; ++y) {
          const uint8_t* src = calc == 83 ? VidRAM + (y + (VidScroll & 0x3F)) % 64 * 12
                                          : RAM + (VidOffset & 0x3F) * 0x100 + y * 16;
          for (int x = 0; x < display_width(); ++x) {
            uint8_t& p = want[(DISPLAY_TOP + y) * SCREEN_W + display_left() + x];
            p = static_cast<uint8_t>(p - (p >> 4) + (dark(src, x) ? 0 : 8));
          }
        }
        DrawScreen();
        ASSERT_TRUE(std::equal(want.begin(), want.end(), video_frame))
            << "TI-" << calc << ", refresh " << i + 1 << " after " << change.name;
      }
    }
  }
}

// --- where the picture comes from ----------------------------------------------------------

TEST(Sources, EveryPixelComesFromTheRightDisplayMemory) {
  struct Case {
    const char* name;
    int calc, scroll, offset;
    std::function<const uint8_t*(int)> row_of;
  } cases[] = {
      {"TI-83 start row 0", 83, 0, 0x3C, [](int y) { return VidRAM + y * 12; }},
      {"TI-82 start row 63: row 63 on top, then row 0", 82, 63, 0x3C,
       [](int y) { return VidRAM + (y + 63) % 64 * 12; }},
      {"TI-83 start row 20", 83, 20, 0x3C, [](int y) { return VidRAM + (y + 20) % 64 * 12; }},
      {"TI-83 start byte above 63 uses its low six bits", 83, 0x7F, 0x3C,
       [](int y) { return VidRAM + (y + 63) % 64 * 12; }},
      {"TI-86 base 0x3C: RAM 0x3C00 (address FC00)", 86, 0, 0x3C,
       [](int y) { return RAM + 0x3C00 + y * 16; }},
      {"TI-85 base 0x3C: RAM 0x7C00 (address FC00)", 85, 0, 0x3C,
       [](int y) { return RAM + 0x7C00 + y * 16; }},
      {"TI-86 base 0xFC draws as 0x3C", 86, 0, 0xFC, [](int y) { return RAM + 0x3C00 + y * 16; }},
      {"TI-86 base 0", 86, 0, 0x00, [](int y) { return RAM + y * 16; }},
      {"TI-85 base 0x3F reads past its 32 KB", 85, 0, 0x3F,
       [](int y) { return RAM + 0x7F00 + y * 16; }},
  };
  for (const Case& c : cases) {
    use_model(c.calc);
    fill_pattern(VidRAM, VIDRAM_SHOWN, 1);
    fill_pattern(RAM, sizeof RAM, 2);
    VidScroll = static_cast<uint8_t>(c.scroll);
    VidOffset = static_cast<uint8_t>(c.offset);
    InitDisplay();
    refresh(REFRESHES_TO_SETTLE);
    expect_display_shows(c.row_of, c.name);
  }
}

TEST(Sources, LeftmostPixelIsBitSeven) {
  use_model(86);
  InitDisplay();
  RAM[0x3C00] = 0x80;
  refresh(REFRESHES_TO_SETTLE);
  EXPECT_EQ(lcd(0, 0), 15);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(lcd(0, x), 128) << "column " << x;
}

TEST(Sources, ScrolledDisplayShowsAWriteMadeBetweenRefreshes) {
  use_model(83);
  VidScroll = 63;
  InitDisplay();
  DrawScreen();
  std::memset(VidRAM, 0xFF, 12);  // row 0, shown on the second screen row
  DrawScreen();
  EXPECT_EQ(lcd(1, 0), 120);
  EXPECT_EQ(lcd(0, 0), 128);
}

// The LCD's power bit and contrast are kept by the ports but never drawn: with the LCD
// switched off the picture still follows display memory.
TEST(Sources, LcdOffAndContrastChangeNothing) {
  for (int calc : {83, 86}) {
    SCOPED_TRACE(calc);
    use_model(calc);
    SetModelSizes();
    ResetHardware();
    fill_pattern(calc == 83 ? VidRAM : RAM + 0x3C00, calc == 83 ? 768 : 1024, 7);
    InitDisplay();
    refresh(3);
    const std::vector<uint8_t> lit(video_frame, video_frame + SCREEN_BYTES);

    InitDisplay();
    Z80_Out(3, 0x00);                                          // LCD off
    Z80_Out(calc == 83 ? 0x10 : 2, calc == 83 ? 0xFF : 0x1F);  // another contrast
    refresh(3);
    EXPECT_TRUE(std::equal(lit.begin(), lit.end(), video_frame));
  }
}

// --- snapshot bitmap ----------------------------------------------------------------------

namespace {

void le(std::vector<uint8_t>& v, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The file as the bitmap format lays it out, built field by field.
std::vector<uint8_t> expected_bmp(int width, const uint8_t* rows) {
  const int row_bytes = width / 8;
  const uint32_t size = 62 + 64 * row_bytes + 2;
  std::vector<uint8_t> v = {'B', 'M'};
  le(v, size, 4);
  le(v, 0, 2);
  le(v, 0, 2);
  le(v, 62, 4);
  le(v, 40, 4);
  le(v, width, 4);
  le(v, 64, 4);
  le(v, 1, 2);
  le(v, 1, 2);
  le(v, 0, 4);
  le(v, 0, 4);
  le(v, 2834, 4);
  le(v, 2834, 4);
  le(v, 0, 4);
  le(v, 0, 4);
  le(v, 0x00FFFFFF, 4);  // white
  le(v, 0, 4);           // black
  for (int r = 63; r >= 0; --r) v.insert(v.end(), rows + r * row_bytes, rows + (r + 1) * row_bytes);
  le(v, 0, 2);
  return v;
}

}  // namespace

TEST(Snapshot, BitmapLayoutByteForByte) {
  struct Case {
    const char* name;
    int calc, width;
    const uint8_t* source;
  } cases[] = {
      {"TI-83: VidRAM in memory order, start row not applied", 83, 96, VidRAM},
      {"TI-82", 82, 96, VidRAM},
      {"TI-85: address FC00 whatever the screen base", 85, 128, RAM + 0x7C00},
      {"TI-86: address FC00 whatever the screen base", 86, 128, RAM + 0x3C00},
  };
  for (const Case& c : cases) {
    use_model(c.calc);
    fill_pattern(VidRAM, VIDRAM_BYTES, 3);
    fill_pattern(RAM, sizeof RAM, 4);
    VidScroll = 5;
    VidOffset = 0x00;
    const std::vector<uint8_t> got = snapshot();
    const std::vector<uint8_t> want = expected_bmp(c.width, c.source);
    EXPECT_EQ(got.size(), want.size()) << c.name;
    EXPECT_TRUE(got == want) << c.name;
  }
}

TEST(Snapshot, TopLeftDarkPixelLandsInTheLastRowOfTheFile) {
  use_model(83);
  VidRAM[0] = 0x80;
  const std::vector<uint8_t> got = snapshot();
  ASSERT_EQ(got.size(), 832u);
  EXPECT_EQ(got[818], 0x80);
  for (int i = 62; i < 830; ++i) {
    if (i != 818) { ASSERT_EQ(got[i], 0) << "byte " << i; }
  }
}
