// display.cpp: placeholder until the screen lands.
#include "display/display.h"

#include <cstring>

#include "host/video.h"

// Passes mode changes to video_set_mode and holds the snapshot's file name.
const uint8_t* vidptr;
uint8_t* vgaptr;
char BMPfilename[NAME_BYTES] = "snapshot.bmp";

void InitDisplay() { video_set_mode(0x13); }
void SetVideoMode(int mode) { video_set_mode(mode); }
void DrawScreen() {}
void UpdateLCD96() {}
void UpdateLCD128() {}

bool SetBMP(const char* name) {
  // The terminating zero needs a byte too, so NAME_BYTES characters are one too many.
  if (std::strlen(name) >= NAME_BYTES) return false;
  std::strcpy(BMPfilename, name);
  return true;
}

void SnapShot() {}
