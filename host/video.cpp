// video.cpp: the in-memory frame buffer and palette (headless backend).
// Placeholder until the window backend lands.
#include "host/video.h"

#include <cstring>

alignas(64) uint8_t video_frame[SCREEN_BYTES];
PaletteEntry video_palette[256];
int video_mode = 3;

bool video_use_window(const char*) { return false; }
bool video_window_active() { return false; }

void video_set_mode(int mode) {
  video_mode = mode;
  if (mode == 0x13) std::memset(video_frame, 0, sizeof video_frame);
}

void video_set_palette(int index, uint8_t r, uint8_t g, uint8_t b) {
  video_palette[index & 0xFF] = {static_cast<uint8_t>(r & 63), static_cast<uint8_t>(g & 63),
                                 static_cast<uint8_t>(b & 63)};
}

void video_present() {}
void video_set_title(const char*) {}
void video_pump_events() {}
