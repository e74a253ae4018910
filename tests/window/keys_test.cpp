// Every PC key that presses a calculator key, the ON key and the hotkeys can be pressed in the
// window.
#include <gtest/gtest.h>

#include <set>

#include "host/window.h"
#include "machine/keypad.h"
#include "tests/lib/machine.h"

TEST(WindowKeys, EveryKeyTheEmulatorReadsHasAScancode) {
  std::set<int> reachable;
  for (int s = 0; s < 512; ++s) {
    if (window_key_code(s)) reachable.insert(window_key_code(s));
  }
  // The keys the keypad port answers to, found by pressing each key code on each model.
  for (int model : {82, 83, 85, 86}) {
    machine::power_on(model);
    KeypadMask = 0;
    for (int code = 1; code < KB_KEYS; ++code) {
      keypad_press(code);
      if (KeyboardRead() != 0xFF) {
        EXPECT_TRUE(reachable.count(code))
            << "TI-" << model << ": key code " << code << " cannot be pressed";
      }
      keypad_release(code);
    }
  }
  for (int k : {KEY_BACKSLASH, KEY_END, KEY_F11, KEY_F12, KEY_PAGEUP, KEY_PAGEDOWN, KEY_HOME,
                KEY_SYSRQ, KEY_SCROLLLOCK, KEY_NUMLOCK, KEY_PAUSE}) {
    EXPECT_TRUE(reachable.count(k)) << "key code " << k << " cannot be pressed";
  }
  EXPECT_EQ(window_key_code(-1), 0);
  EXPECT_EQ(window_key_code(100000), 0);
}
