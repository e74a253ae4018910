// keypad.cpp: the PC keys held now, seen as the calculator's key matrix.
//
// The ROM writes a group mask to port 1 (a 0 bit selects the group) and reads back the eight
// data lines; a 0 bit is a held key. With several groups selected each one flips the bits of
// its own held keys in turn, so two selected groups with a held key on one line cancel out.
// Each PC key stands for one matrix position by itself; several PC keys may press the same one.
#include <span>

#include "host/keyboard.h"
#include "machine/hardware.h"

namespace {

constexpr int KEYS_PER_POSITION = 3;

// One matrix position (group, data bit) and the PC keys that press it; 0 ends the list.
struct KeyPosition {
  uint8_t group, bit;
  uint8_t keys[KEYS_PER_POSITION];
};

// Positions without a key (all of group 7, group 0 bits 4-7, bit 7 of groups 1 and 2,
// group 5 bit 0) are left out. Tab, F11, F12, Home, End, Page Up/Down and Backslash (the ON
// key, read by the status port) press nothing.
constexpr KeyPosition kKeys8283[] = {
    {0, 0, {KEY_DOWN}},
    {0, 1, {KEY_LEFT}},
    {0, 2, {KEY_RIGHT}},
    {0, 3, {KEY_UP}},
    {1, 0, {KEY_ENTER, KEY_KPENTER}},
    {1, 1, {KEY_KPPLUS}},
    {1, 2, {KEY_W, KEY_KPMINUS}},
    {1, 3, {KEY_R, KEY_KPASTERISK}},
    {1, 4, {KEY_M, KEY_SLASH, KEY_KPSLASH}},
    {1, 5, {KEY_H, KEY_GRAVE}},
    {1, 6, {KEY_BACKSPACE}},
    {2, 0, {KEY_MINUS}},
    {2, 1, {KEY_3, KEY_KP3}},
    {2, 2, {KEY_6, KEY_V, KEY_KP6}},
    {2, 3, {KEY_9, KEY_Q, KEY_KP9}},
    {2, 4, {KEY_RIGHTBRACE, KEY_L}},
    {2, 5, {KEY_G}},
    {2, 6, {KEY_F10}},
    {3, 0, {KEY_DOT, KEY_KPDOT}},
    {3, 1, {KEY_2, KEY_Z, KEY_KP2}},
    {3, 2, {KEY_5, KEY_U, KEY_KP5}},
    {3, 3, {KEY_8, KEY_P, KEY_KP8}},
    {3, 4, {KEY_LEFTBRACE, KEY_K}},
    {3, 5, {KEY_F}},
    {3, 6, {KEY_C, KEY_F9}},
    {3, 7, {KEY_F6}},
    {4, 0, {KEY_0, KEY_SPACE, KEY_KP0}},
    {4, 1, {KEY_1, KEY_Y, KEY_KP1}},
    {4, 2, {KEY_4, KEY_T, KEY_KP4}},
    {4, 3, {KEY_7, KEY_O, KEY_KP7}},
    {4, 4, {KEY_J, KEY_COMMA}},
    {4, 5, {KEY_E}},
    {4, 6, {KEY_B, KEY_F8}},
    {4, 7, {KEY_APOSTROPHE}},
    {5, 1, {KEY_EQUAL, KEY_X}},
    {5, 2, {KEY_S}},
    {5, 3, {KEY_N}},
    {5, 4, {KEY_I}},
    {5, 5, {KEY_D}},
    {5, 6, {KEY_A, KEY_F7}},
    {5, 7, {KEY_LEFTCTRL, KEY_RIGHTCTRL}},
    {6, 0, {KEY_F5}},
    {6, 1, {KEY_F4}},
    {6, 2, {KEY_F3}},
    {6, 3, {KEY_F2}},
    {6, 4, {KEY_F1}},
    {6, 5, {KEY_LEFTSHIFT, KEY_RIGHTSHIFT}},
    {6, 6, {KEY_ESC}},
    {6, 7, {KEY_INSERT, KEY_DELETE}},
};

// F6 and Backslash press nothing here; Tab is group 6 bit 7.
constexpr KeyPosition kKeys8586[] = {
    {0, 0, {KEY_DOWN}},
    {0, 1, {KEY_LEFT}},
    {0, 2, {KEY_RIGHT}},
    {0, 3, {KEY_UP}},
    {1, 0, {KEY_ENTER, KEY_KPENTER}},
    {1, 1, {KEY_X, KEY_KPPLUS}},
    {1, 2, {KEY_T, KEY_KPMINUS}},
    {1, 3, {KEY_O, KEY_KPASTERISK}},
    {1, 4, {KEY_J, KEY_SLASH, KEY_KPSLASH}},
    {1, 5, {KEY_E, KEY_GRAVE}},
    {1, 6, {KEY_BACKSPACE}},
    {2, 0, {KEY_MINUS, KEY_SPACE}},
    {2, 1, {KEY_3, KEY_W, KEY_KP3}},
    {2, 2, {KEY_6, KEY_S, KEY_KP6}},
    {2, 3, {KEY_9, KEY_N, KEY_KP9}},
    {2, 4, {KEY_I, KEY_RIGHTBRACE}},
    {2, 5, {KEY_D}},
    {2, 6, {KEY_F10}},
    {3, 0, {KEY_Z, KEY_DOT, KEY_KPDOT}},
    {3, 1, {KEY_2, KEY_V, KEY_KP2}},
    {3, 2, {KEY_5, KEY_R, KEY_KP5}},
    {3, 3, {KEY_8, KEY_M, KEY_KP8}},
    {3, 4, {KEY_LEFTBRACE, KEY_H}},
    {3, 5, {KEY_C}},
    {3, 6, {KEY_F9}},
    {3, 7, {KEY_INSERT, KEY_DELETE}},
    {4, 0, {KEY_0, KEY_Y, KEY_KP0}},
    {4, 1, {KEY_1, KEY_U, KEY_KP1}},
    {4, 2, {KEY_4, KEY_Q, KEY_KP4}},
    {4, 3, {KEY_7, KEY_L, KEY_KP7}},
    {4, 4, {KEY_G}},
    {4, 5, {KEY_B}},
    {4, 6, {KEY_F8}},
    {4, 7, {KEY_APOSTROPHE}},
    {5, 1, {KEY_EQUAL}},
    {5, 2, {KEY_P, KEY_COMMA}},
    {5, 3, {KEY_K}},
    {5, 4, {KEY_F}},
    {5, 5, {KEY_A}},
    {5, 6, {KEY_F7}},
    {5, 7, {KEY_LEFTCTRL, KEY_RIGHTCTRL}},
    {6, 0, {KEY_F5}},
    {6, 1, {KEY_F4}},
    {6, 2, {KEY_F3}},
    {6, 3, {KEY_F2}},
    {6, 4, {KEY_F1}},
    {6, 5, {KEY_LEFTSHIFT, KEY_RIGHTSHIFT}},
    {6, 6, {KEY_ESC}},
    {6, 7, {KEY_TAB}},
};

// Every position lies in groups 0 to 6, and no PC key presses two positions.
constexpr bool well_formed(std::span<const KeyPosition> table) {
  bool seen[KB_KEYS] = {};
  for (const KeyPosition& p : table) {
    if (p.group > 6 || p.bit > 7) return false;
    for (uint8_t k : p.keys) {
      if (k == 0) continue;
      if (k >= KB_KEYS || seen[k]) return false;
      seen[k] = true;
    }
  }
  return true;
}
static_assert(well_formed(kKeys8283));
static_assert(well_formed(kKeys8586));

}  // namespace

int KeyboardRead() {
  kb_update();
  if (KeypadMask == 0xFF || _kb_keys_pressed == 0) return 0xFF;

  std::span<const KeyPosition> table;
  if (CALC == 82 || CALC == 83) {
    table = kKeys8283;
  } else if (CALC == 85 || CALC == 86) {
    table = kKeys8586;
  }

  // The data lines of each selected group that carry a held key (one bit however many keys).
  uint8_t held[8] = {};
  for (const KeyPosition& p : table) {
    if (KeypadMask & (1u << p.group)) continue;
    for (uint8_t k : p.keys) {
      if (k != 0 && _kb_key[k]) {
        held[p.group] |= static_cast<uint8_t>(1u << p.bit);
        break;
      }
    }
  }

  int result = 0xFF;
  for (uint8_t lines : held) result ^= lines;
  return result;
}
