// video.h: the 320 by 200, 256-colour screen and the console's text mode.
//
// Owns the frame buffer (64,000 bytes of palette indexes, row after row) and the palette
// (256 entries of 6-bit red, green, blue). Offers the mode switch (0x13 graphics, clearing
// the frame buffer; 3 text, giving the console back), palette writes, presentation of the
// frame to a window, and the window title.
// Two backends: headless (the default; tests and benchmarks) and an SDL2 window, chosen with
// video_use_window before the first mode switch.
#pragma once

#include <cstdint>

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;
constexpr int SCREEN_BYTES = SCREEN_W * SCREEN_H;

struct PaletteEntry {
  uint8_t r, g, b;  // 0..63
};

alignas(64) extern uint8_t video_frame[SCREEN_BYTES];
extern PaletteEntry video_palette[256];
extern int video_mode;  // 3 (text) until the first switch to 0x13

// Ask for the SDL window backend; returns false (and stays headless) if no window can be had.
bool video_use_window(const char* title);

void video_set_mode(int mode);  // 0x13: graphics, frame cleared; 3: text console
void video_set_palette(int index, uint8_t r, uint8_t g, uint8_t b);

// Shows the frame in the window if one is open and a display refresh is due; cheap otherwise.
void video_present();
void video_set_title(const char* title);
