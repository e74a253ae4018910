// Every PC key that the keypads, the ON key and the hotkeys read can be pressed in the window.
#include <gtest/gtest.h>

#include <set>

#include "host/keyboard.h"

int window_key_code(int scancode);  // host/window_sdl.cpp

TEST(WindowKeys, EveryKeyTheEmulatorReadsHasAScancode) {
  std::set<int> reachable;
  for (int s = 0; s < 512; ++s) {
    if (window_key_code(s)) reachable.insert(window_key_code(s));
  }
  // The keypad tables of both families, group by group, then ON and the hotkeys.
  const int wanted[] = {
      KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_UP,
      KEY_ENTER, KEY_KPENTER, KEY_KPPLUS, KEY_X, KEY_W, KEY_KPMINUS, KEY_T, KEY_R,
      KEY_KPASTERISK, KEY_O, KEY_M, KEY_SLASH, KEY_KPSLASH, KEY_J, KEY_H, KEY_GRAVE, KEY_E,
      KEY_BACKSPACE,
      KEY_MINUS, KEY_SPACE, KEY_3, KEY_KP3, KEY_6, KEY_V, KEY_S, KEY_KP6, KEY_9, KEY_Q, KEY_N,
      KEY_KP9, KEY_RIGHTBRACE, KEY_L, KEY_I, KEY_G, KEY_D, KEY_F10,
      KEY_DOT, KEY_KPDOT, KEY_Z, KEY_2, KEY_KP2, KEY_5, KEY_U, KEY_KP5, KEY_8, KEY_P, KEY_KP8,
      KEY_LEFTBRACE, KEY_K, KEY_F, KEY_C, KEY_F9, KEY_F6, KEY_INSERT, KEY_DELETE,
      KEY_0, KEY_KP0, KEY_Y, KEY_1, KEY_KP1, KEY_4, KEY_KP4, KEY_7, KEY_KP7, KEY_COMMA, KEY_B,
      KEY_F8, KEY_APOSTROPHE,
      KEY_EQUAL, KEY_A, KEY_F7, KEY_LEFTCTRL, KEY_RIGHTCTRL,
      KEY_F5, KEY_F4, KEY_F3, KEY_F2, KEY_F1, KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_ESC, KEY_TAB,
      KEY_BACKSLASH,
      KEY_END, KEY_F11, KEY_F12, KEY_PAGEUP, KEY_PAGEDOWN, KEY_HOME,
  };
  for (int k : wanted) EXPECT_TRUE(reachable.count(k)) << "key code " << k << " cannot be pressed";
  EXPECT_EQ(window_key_code(-1), 0);
  EXPECT_EQ(window_key_code(100000), 0);
}
