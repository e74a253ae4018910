// snapshot.cpp: the calculator's display written to a one-bit Windows bitmap.
//
// Black dark pixels on white at the display's own size, bottom row first, rows exactly as
// display memory holds them (bit 7 leftmost, 1 dark = palette entry 1). The picture is taken
// from memory: on the TI-82/83 from VidRAM in its own row order (the controller's start row
// is not applied), on the TI-85/86 from calculator address 0xFC00, the area of screen base
// 0x3C, whatever base the screen shows now.
#include <array>
#include <cstring>

#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"

constexpr int BMP_PIXELS_AT = 62;
constexpr int BMP_TAIL = 2;  // two zero bytes after the rows

constexpr int bmp_size(const LcdShape& s) {
  return BMP_PIXELS_AT + LCD_ROWS * s.row_bytes() + BMP_TAIL;
}
static_assert(bmp_size(LCD96) == 832 && bmp_size(LCD128) == 1088);
static_assert(bmp_size(LCD128) == SNAPSHOT_BYTES_MAX);

// The header, laid out for the 96-pixel display; width and file size are set per model.
// clang-format off
constexpr std::array<uint8_t, BMP_PIXELS_AT> BMPheader = {
    'B', 'M',                // signature
    0x40, 0x03, 0, 0,        // file size: 832
    0, 0, 0, 0,              // reserved
    62, 0, 0, 0,             // offset of the pixel rows
    40, 0, 0, 0,             // size of the information header
    96, 0, 0, 0,             // width
    64, 0, 0, 0,             // height; positive: bottom row first
    1, 0,                    // colour planes
    1, 0,                    // bits per pixel
    0, 0, 0, 0,              // no compression
    0, 0, 0, 0,              // size of the pixel data (may be 0 when uncompressed)
    0x12, 0x0B, 0, 0,        // 2834 pixels per metre across (72 per inch)
    0x12, 0x0B, 0, 0,        // and down
    0, 0, 0, 0,              // colours used: all
    0, 0, 0, 0,              // important colours: all
    255, 255, 255, 0,        // entry 0: white
    0, 0, 0, 0,              // entry 1: black
};
// clang-format on

constexpr uint32_t FC00_TI85 = 0x7C00;  // calculator address 0xFC00 in the RAM array
constexpr uint32_t FC00_TI86 = 0x3C00;

static void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int EncodeSnapShot(uint8_t* out) {
  const uint8_t* src;
  switch (CALC) {
    case 82:
    case 83: src = VidRAM; break;
    case 85: src = RAM + FC00_TI85; break;
    case 86: src = RAM + FC00_TI86; break;
    default: return 0;
  }
  const LcdShape& s = lcd_shape();
  const int size = bmp_size(s);
  std::memcpy(out, BMPheader.data(), BMPheader.size());
  put32(out + 2, static_cast<uint32_t>(size));
  put32(out + 18, static_cast<uint32_t>(s.width));
  for (int i = 0; i < LCD_ROWS; ++i) {
    std::memcpy(out + BMP_PIXELS_AT + (LCD_ROWS - 1 - i) * s.row_bytes(), src + i * s.row_bytes(),
                s.row_bytes());
  }
  out[size - 2] = 0;
  out[size - 1] = 0;
  return size;
}
