// display.h: the calculator's LCD on the 320 by 200 screen, and the snapshot bitmap.
//
// Owns the blitter parameters (vidptr, vgaptr) and the snapshot's file name and buffer.
// Offers InitDisplay (graphics mode, grey palette 0..128, the LCD frame), SetVideoMode,
// DrawScreen with the blitters UpdateLCD96 and UpdateLCD128 (each screen pixel moves a
// sixteenth of the way toward the LCD pixel's state per refresh), SetBMP and SnapShot.
// Calls host/video.h for the frame buffer and palette.
//
//   screen (320 x 200)   LCD frame rows 63..130; display rows 65..128
//   TI-82/83 96 x 64     frame columns 112..211, display columns 114..209
//   TI-85/86 128 x 64    frame columns  96..227, display columns  98..225
#pragma once

#include <cstdint>

constexpr int NAME_BYTES = 256;  // file name buffers: 255 characters and the terminator

extern const uint8_t* vidptr;  // first display-memory byte to draw
extern uint8_t* vgaptr;        // four bytes before the display's first screen pixel
extern char BMPfilename[NAME_BYTES];

void InitDisplay();
void SetVideoMode(int mode);
void DrawScreen();
void UpdateLCD96();
void UpdateLCD128();

// The window's title: "Zelkora TI-83", or with " - <what>" after the model when the emulator
// has something to tell (a failed save, the monitor at work). TitleText only formats it.
void TitleText(char* buf, int size, const char* what);
void ShowTitle(const char* what);

bool SetBMP(const char* name);  // false (name unchanged) when it is longer than 255 characters
void SnapShot();
