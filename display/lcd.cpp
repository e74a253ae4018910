// lcd.cpp: drawing the calculator's display memory onto the screen, with the LCD's blur.
//
// Every refresh each screen pixel p of the display moves a sixteenth of the way toward its
// LCD pixel: p <- p - (p >> 4) + (pixel clear ? 8 : 0). A clear pixel rests at 128, a dark one
// at 15; a change takes 41 refreshes to settle, and a pixel a program blinks shows as grey.
#include <array>
#include <bit>
#include <cstring>

#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"

const uint8_t* vidptr;
uint8_t* vgaptr;

static_assert(std::endian::native == std::endian::little,
              "four screen bytes are handled as one word, leftmost pixel in the low byte");

// For the top four pixel bits of a group (bit 3 = leftmost pixel, 1 = clear), the 8 that
// each clear pixel gains, placed in its byte of the screen word.
constexpr std::array<uint32_t, 16> make_gain() {
  std::array<uint32_t, 16> t{};
  for (uint32_t n = 0; n < 16; ++n) {
    for (int k = 0; k < 4; ++k) {
      if (n & (8u >> k)) t[n] |= 8u << (8 * k);
    }
  }
  return t;
}
constexpr std::array<uint32_t, 16> GAIN = make_gain();

// One step of the blur on four screen bytes at once. Every byte stays in 0..248, so nothing
// carries or borrows from one byte into the next.
constexpr uint32_t blur4(uint32_t old, uint32_t clear4) {
  return old - ((old & 0xF0F0F0F0u) >> 4) + GAIN[clear4];
}
static_assert(blur4(0x80808080u, 0xF) == 0x80808080u, "128 is the resting value of a clear pixel");
static_assert(blur4(0x0F0F0F0Fu, 0x0) == 0x0F0F0F0Fu, "15 is the resting value of a dark pixel");
static_assert(blur4(0x80808080u, 0x8) == 0x78787880u, "the leftmost pixel is the low byte");

// A row at rest is skipped: when its display bytes are those of its last refresh, that
// refresh changed none of its pixels, and its screen pixels are still what that refresh left,
// the blur would leave every pixel as it is. Most of a calculator's display rests most of the
// time (a status line blinks, a program draws a few rows), and a refresh of the whole display
// every period costs a tenth of the whole machine's time. The screen pixels are compared too,
// since others write the frame (InitDisplay, a test, the script's settling of the LCD).
struct RowMemo {
  uint8_t source[16];  // the row's display bytes at its last refresh
  uint8_t frame[128];  // its screen pixels after it
  bool at_rest;        // that refresh changed none of them
};
static RowMemo row_memo[LCD_ROWS];
static const uint8_t* memo_screen;  // vgaptr of the memo's refreshes, and their width
static int memo_groups;

template <int GROUPS>
static void update_lcd() {
  constexpr int skip = SCREEN_W - GROUPS * 32;
  constexpr size_t source_bytes = GROUPS * 4, frame_bytes = GROUPS * 32;
  if (memo_screen != vgaptr || memo_groups != GROUPS) {
    for (RowMemo& m : row_memo) m.at_rest = false;
    memo_screen = vgaptr;
    memo_groups = GROUPS;
  }
  uint8_t* p = vgaptr;
  const uint8_t* s = vidptr;
  for (int row = 0; row < LCD_ROWS; ++row, s += source_bytes, p += frame_bytes + skip) {
    RowMemo& memo = row_memo[row];
    uint8_t* pixels = p + 4;
    if (memo.at_rest && std::memcmp(memo.source, s, source_bytes) == 0 &&
        std::memcmp(memo.frame, pixels, frame_bytes) == 0) {
      continue;
    }
    bool changed = false;
    uint8_t* q = p;
    for (int g = 0; g < GROUPS; ++g) {
      const uint8_t* b = s + 4 * g;
      uint32_t w =
          ~((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
      for (int k = 0; k < 8; ++k, w <<= 4) {
        q += 4;
        uint32_t px, old;
        std::memcpy(&old, q, 4);
        px = blur4(old, w >> 28);
        changed |= px != old;
        std::memcpy(q, &px, 4);
      }
    }
    std::memcpy(memo.source, s, source_bytes);
    std::memcpy(memo.frame, pixels, frame_bytes);
    memo.at_rest = !changed;
  }
}

void UpdateLCD96() { update_lcd<3>(); }
void UpdateLCD128() { update_lcd<4>(); }

// The TI-85/86 screen base picks one of 64 pages of 256 bytes from calculator address 0xC000.
// On the TI-85 (RAM from 0x8000) the highest bases read past its 32 KB into the rest of the
// RAM array, which is sized for the TI-86 and stays in bounds.
constexpr uint32_t SCREEN_BASE_TI85 = 0x4000;
constexpr uint32_t LCD128_BYTES = LCD_ROWS * 16;
static_assert(0x3F * 0x100 + SCREEN_BASE_TI85 + LCD128_BYTES <= sizeof RAM);
static_assert(63 * 12 + VIDRAM_SHOWN <= VIDRAM_BYTES, "a scrolled TI-82/83 display is one run");

void DrawScreen() {
  switch (CALC) {
    case 82:
    case 83:
      // The second copy lets the controller's start row be read as one straight run.
      std::memcpy(VidRAM + VIDRAM_SHOWN, VidRAM, VIDRAM_SHOWN);
      vgaptr = video_frame + LCD96.first_pixel() - 4;
      vidptr = VidRAM + (VidScroll & 0x3F) * 12;
      UpdateLCD96();
      break;
    case 85:
    case 86:
      vidptr = RAM + (VidOffset & 0x3F) * 0x100 + (CALC == 85 ? SCREEN_BASE_TI85 : 0);
      vgaptr = video_frame + LCD128.first_pixel() - 4;
      UpdateLCD128();
      break;
    default: break;
  }
}
