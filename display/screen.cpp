// screen.cpp: the 320 by 200 graphics mode, the grey palette and the LCD frame.
#include <array>
#include <cstring>

#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"

alignas(64) uint8_t video_frame[SCREEN_BYTES];
PaletteEntry video_palette[256];
int video_mode = MODE_TEXT;

// The grey ramp indexed by the blur values 0 (dark) to 128 (a clear LCD pixel). Two quadratic
// pieces meet at index 64: dark levels are spread apart at the bottom and the light end
// flattens out at 48 of 63 from index 115 on, like the washed-out ground of a real LCD.
constexpr int PALETTE_GREYS = 129;

constexpr std::array<uint8_t, PALETTE_GREYS> make_greys() {
  std::array<uint8_t, PALETTE_GREYS> g{};
  for (int i = 0; i < 64; ++i) g[i] = static_cast<uint8_t>(24 * i * i / 4096);
  for (int j = 0; j <= 64; ++j)
    g[64 + j] = static_cast<uint8_t>(48 - 24 * (64 - j) * (64 - j) / 4096);
  return g;
}

constexpr std::array<uint8_t, PALETTE_GREYS> GREYS = make_greys();

static_assert(GREYS[0] == 0 && GREYS[13] == 0 && GREYS[14] == 1 && GREYS[18] == 1 &&
              GREYS[19] == 2);
static_assert(GREYS[32] == 6 && GREYS[48] == 13 && GREYS[63] == 23 && GREYS[64] == 24);
static_assert(GREYS[80] == 35 && GREYS[96] == 42 && GREYS[112] == 47);
static_assert(GREYS[114] == 47 && GREYS[115] == 48 && GREYS[128] == 48);

const LcdShape& lcd_shape() { return (CALC == 82 || CALC == 83) ? LCD96 : LCD128; }

void SetVideoMode(int mode) {
  video_mode = mode;
  if (mode == MODE_GRAPHICS) std::memset(video_frame, 0, sizeof video_frame);
}

void InitDisplay() {
  SetVideoMode(MODE_GRAPHICS);
  for (int i = 0; i < PALETTE_GREYS; ++i) video_palette[i] = {GREYS[i], GREYS[i], GREYS[i]};

  // The frame: the display's area grown by two pixels on every side, all light. The border
  // is never drawn again, so it keeps the colour of a clear pixel for good.
  const LcdShape& s = lcd_shape();
  uint8_t* row = video_frame + s.frame_start();
  for (int r = 0; r < FRAME_ROWS; ++r, row += SCREEN_W) {
    for (int c = 0; c < s.frame_width(); ++c) row[c] = LCD_CLEAR;
  }
}
