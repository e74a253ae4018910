// keyboard.cpp: the held-key state. The window backend feeds it from key events in
// kb_update; headless, tests press and release keys directly.
#include "host/keyboard.h"

#include "host/video.h"

volatile char _kb_key[KB_KEYS];
volatile int _kb_keys_pressed;

static bool installed;

// Drains the window's pending events into the state (defined by the window backend).
void video_pump_events();

void kb_press(int code) {
  if (code <= 0 || code >= KB_KEYS || _kb_key[code]) return;
  _kb_key[code] = 1;
  _kb_keys_pressed = _kb_keys_pressed + 1;
}

void kb_release(int code) {
  if (code <= 0 || code >= KB_KEYS || !_kb_key[code]) return;
  _kb_key[code] = 0;
  _kb_keys_pressed = _kb_keys_pressed - 1;
}

void kb_release_all() {
  for (int k = 0; k < KB_KEYS; ++k) _kb_key[k] = 0;
  _kb_keys_pressed = 0;
}

int kb_install(int) {
  kb_release_all();
  installed = true;
  return 0;
}

void kb_remove() {
  kb_release_all();
  installed = false;
}

void kb_update() {
  if (installed) video_pump_events();
}
