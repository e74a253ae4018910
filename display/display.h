// display.h: the calculator's LCD on the 320 by 200 screen, and the snapshot bitmap.
//
// Owns the screen: a frame of 64,000 palette indexes (row after row) with its palette of
// 6-bit greys and the mode it is in, and the blitter parameters (vidptr, vgaptr).
// Offers InitDisplay (graphics mode, grey palette 0..128, the LCD frame), SetVideoMode,
// DrawScreen with the blitters UpdateLCD96 and UpdateLCD128 (each screen pixel moves a
// sixteenth of the way toward the LCD pixel's state per refresh), and EncodeSnapShot.
// Calls nothing outside the calculator: whoever shows the picture (a window, a PNG writer, a
// script printing the LCD) reads video_frame and video_palette after DrawScreen.
//
//   screen (320 x 200)   LCD frame rows 63..130; display rows 65..128
//   TI-82/83 96 x 64     frame columns 112..211, display columns 114..209
//   TI-85/86 128 x 64    frame columns  96..227, display columns  98..225
#pragma once

#include <cstdint>

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;
constexpr int SCREEN_BYTES = SCREEN_W * SCREEN_H;

constexpr int MODE_TEXT = 3;         // the 80 by 25 text console: the window keeps its picture
constexpr int MODE_GRAPHICS = 0x13;  // 320 x 200, 256 colours; clears the screen

struct PaletteEntry {
  uint8_t r, g, b;  // 0..63
};

alignas(64) extern uint8_t video_frame[SCREEN_BYTES];
extern PaletteEntry video_palette[256];
extern int video_mode;  // MODE_TEXT until the first InitDisplay

extern const uint8_t* vidptr;  // first display-memory byte to draw
extern uint8_t* vgaptr;        // four bytes before the display's first screen pixel

void InitDisplay();
void SetVideoMode(int mode);  // MODE_GRAPHICS clears the frame
void DrawScreen();
void UpdateLCD96();
void UpdateLCD128();

// The snapshot bitmap of the display memory as it stands: 832 bytes (TI-82/83) or 1088
// (TI-85/86) written to out, which holds SNAPSHOT_BYTES_MAX; returns the size.
constexpr int SNAPSHOT_BYTES_MAX = 1088;
int EncodeSnapShot(uint8_t* out);
