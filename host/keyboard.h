// keyboard.h: the PC keyboard as a set of held keys.
//
// Owns _kb_key (held flag per key code) and _kb_keys_pressed (count of held keys).
// Offers kb_install, kb_remove, kb_update, and kb_press/kb_release, through which the window
// backend (and tests, headless) change the state.
// Key codes are PC set-1 make codes for unprefixed keys and 96..111 for the E0-prefixed ones;
// they equal the Linux input-event key codes of the same keys.
#pragma once

#include <cstdint>

enum KeyCode : uint8_t {
  KEY_ESC = 1, KEY_1 = 2, KEY_2 = 3, KEY_3 = 4, KEY_4 = 5, KEY_5 = 6, KEY_6 = 7, KEY_7 = 8,
  KEY_8 = 9, KEY_9 = 10, KEY_0 = 11, KEY_MINUS = 12, KEY_EQUAL = 13, KEY_BACKSPACE = 14,
  KEY_TAB = 15, KEY_Q = 16, KEY_W = 17, KEY_E = 18, KEY_R = 19, KEY_T = 20, KEY_Y = 21,
  KEY_U = 22, KEY_I = 23, KEY_O = 24, KEY_P = 25, KEY_LEFTBRACE = 26, KEY_RIGHTBRACE = 27,
  KEY_ENTER = 28, KEY_LEFTCTRL = 29, KEY_A = 30, KEY_S = 31, KEY_D = 32, KEY_F = 33,
  KEY_G = 34, KEY_H = 35, KEY_J = 36, KEY_K = 37, KEY_L = 38, KEY_SEMICOLON = 39,
  KEY_APOSTROPHE = 40, KEY_GRAVE = 41, KEY_LEFTSHIFT = 42, KEY_BACKSLASH = 43, KEY_Z = 44,
  KEY_X = 45, KEY_C = 46, KEY_V = 47, KEY_B = 48, KEY_N = 49, KEY_M = 50, KEY_COMMA = 51,
  KEY_DOT = 52, KEY_SLASH = 53, KEY_RIGHTSHIFT = 54, KEY_KPASTERISK = 55, KEY_LEFTALT = 56,
  KEY_SPACE = 57, KEY_CAPSLOCK = 58, KEY_F1 = 59, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62,
  KEY_F5 = 63, KEY_F6 = 64, KEY_F7 = 65, KEY_F8 = 66, KEY_F9 = 67, KEY_F10 = 68,
  KEY_NUMLOCK = 69, KEY_SCROLLLOCK = 70, KEY_KP7 = 71, KEY_KP8 = 72, KEY_KP9 = 73,
  KEY_KPMINUS = 74, KEY_KP4 = 75, KEY_KP5 = 76, KEY_KP6 = 77, KEY_KPPLUS = 78, KEY_KP1 = 79,
  KEY_KP2 = 80, KEY_KP3 = 81, KEY_KP0 = 82, KEY_KPDOT = 83, KEY_F11 = 87, KEY_F12 = 88,
  KEY_KPENTER = 96, KEY_RIGHTCTRL = 97, KEY_KPSLASH = 98, KEY_HOME = 102, KEY_UP = 103,
  KEY_PAGEUP = 104, KEY_LEFT = 105, KEY_RIGHT = 106, KEY_END = 107, KEY_DOWN = 108,
  KEY_PAGEDOWN = 109, KEY_INSERT = 110, KEY_DELETE = 111,
};

constexpr int KB_KEYS = 128;

extern volatile char _kb_key[KB_KEYS];
extern volatile int _kb_keys_pressed;

int kb_install(int flags);  // 0 = installed; the state starts with no key held
void kb_remove();           // all flags and the count back to 0
void kb_update();           // drains pending window key events into the state

// Mark a key held or released; a key already in that state is left alone, so the count
// never counts one key twice. Codes outside 1..127 are ignored.
void kb_press(int code);
void kb_release(int code);
void kb_release_all();
