// video.cpp: the 320 by 200 screen in memory, shown in a window when one is open.
//
// The frame buffer and palette always live here; headless (tests, benchmarks, no display)
// nothing else happens. With a window (window_sdl.cpp) the frame is shown at the display's
// own refresh rate, 60 times a second of host time, however often the calculator's periods
// come; text mode leaves the window showing the last frame.
#include "host/video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/system.h"

alignas(64) uint8_t video_frame[SCREEN_BYTES];
PaletteEntry video_palette[256];
int video_mode = 3;

// The window backend (window_sdl.cpp).
bool window_open(const char* title, const char** why);
bool window_is_open();
void window_show(const uint8_t* frame, const PaletteEntry* palette);
void window_title(const char* title);

constexpr int MODE_GRAPHICS = 0x13;
constexpr uint64_t REFRESH_NS = 1'000'000'000 / 60;
constexpr uint64_t REFRESH_SLACK_NS = 1'000'000;  // a period that wakes a little early still shows
static uint64_t next_refresh_ns;

bool video_use_window(const char* title) {
  const char* v = std::getenv("ZELKORA_VIDEO");
  if (v && std::strcmp(v, "headless") == 0) return false;
  const char* why = "unknown reason";
  if (window_open(title, &why)) return true;
  std::fprintf(stderr, "zelkora: no window (%s): running without one\n", why);
  return false;
}

void video_set_mode(int mode) {
  video_mode = mode;
  if (mode == MODE_GRAPHICS) {
    std::memset(video_frame, 0, sizeof video_frame);
    next_refresh_ns = 0;  // show the new screen at the next present
  }
}

void video_set_palette(int index, uint8_t r, uint8_t g, uint8_t b) {
  video_palette[index & 0xFF] = {static_cast<uint8_t>(r & 63), static_cast<uint8_t>(g & 63),
                                 static_cast<uint8_t>(b & 63)};
}

void video_present() {
  if (video_mode != MODE_GRAPHICS || !window_is_open()) return;
  const uint64_t now = host_now_ns();
  if (now + REFRESH_SLACK_NS < next_refresh_ns) return;
  // Keep to a steady 60 a second; after a long pause (the monitor, a slow host) start afresh.
  next_refresh_ns =
      (now > next_refresh_ns + REFRESH_NS) ? now + REFRESH_NS : next_refresh_ns + REFRESH_NS;
  window_show(video_frame, video_palette);
}

void video_set_title(const char* title) {
  if (window_is_open()) window_title(title);
}
