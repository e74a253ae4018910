// geometry.h: where the calculator's display sits on the 320 by 200 screen (display/, and the
// front ends that read the LCD's area of the frame).
//
// The display is 64 rows of 96 pixels (TI-82/83) or 128 pixels (TI-85/86), one screen pixel
// per calculator pixel, two columns right of and three rows above the screen's centre, inside
// a light frame two pixels wide on every side.
#pragma once

#include <cstdint>

#include "display/display.h"

constexpr int LCD_ROWS = 64;
constexpr int LCD_TOP = (SCREEN_H - LCD_ROWS) / 2 - 3;  // screen row 65
constexpr int FRAME_BORDER = 2;
constexpr int FRAME_TOP = LCD_TOP - FRAME_BORDER;        // screen row 63
constexpr int FRAME_ROWS = LCD_ROWS + 2 * FRAME_BORDER;  // 68

// Light grey: the blur's resting value for a clear pixel, and the frame's colour.
constexpr uint8_t LCD_CLEAR = 128;

struct LcdShape {
  int width;  // pixels: 96 or 128
  constexpr int row_bytes() const { return width / 8; }
  constexpr int left() const { return (SCREEN_W - width) / 2 + 2; }
  constexpr int first_pixel() const { return LCD_TOP * SCREEN_W + left(); }
  constexpr int frame_start() const { return FRAME_TOP * SCREEN_W + left() - FRAME_BORDER; }
  constexpr int frame_width() const { return width + 2 * FRAME_BORDER; }
};

constexpr LcdShape LCD96{96};    // TI-82, TI-83
constexpr LcdShape LCD128{128};  // TI-85, TI-86

static_assert(LCD96.left() == 114 && LCD128.left() == 98);
static_assert(LCD96.frame_start() == 20272 && LCD128.frame_start() == 20256);
static_assert(FRAME_TOP + FRAME_ROWS - 1 == 130);

// The shape of the model in CALC: the TI-82 and TI-83 have the narrow display.
const LcdShape& lcd_shape();
