// keypad_test.cpp: the byte the keypad port returns for a group mask and the PC keys held.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/z80.h"

#include "machine/hardware.h"
#include "machine/keypad.h"
#include "model.h"

namespace {

struct KeypadCase {
  const char* name;
  uint8_t calc;
  uint8_t mask;
  std::vector<int> held;
  int expected;
};

const KeypadCase kKeypad[] = {
    {"no group selected", 83, 0xFF, {KEY_DOWN, KEY_ENTER}, 0xFF},
    {"no key held", 83, 0x00, {}, 0xFF},
    {"Down in group 0", 83, 0xFE, {KEY_DOWN}, 0xFE},
    {"Down and Up", 83, 0xFE, {KEY_DOWN, KEY_UP}, 0xF6},
    {"Enter and keypad Enter press one position once", 83, 0xFD, {KEY_ENTER, KEY_KPENTER}, 0xFE},
    {"a key of an unselected group", 83, 0xFD, {KEY_DOWN}, 0xFF},
    {"groups 0 and 1, one key each on line 0, cancel", 83, 0xFC, {KEY_DOWN, KEY_ENTER}, 0xFF},
    {"groups 0 and 1 on different lines", 83, 0xFC, {KEY_DOWN, KEY_KPPLUS}, 0xFC},
    {"three groups on line 0 of all seven", 86, 0x00, {KEY_ENTER, KEY_DOWN, KEY_0}, 0xFE},
    {"two groups on line 0 of all seven", 86, 0x00, {KEY_ENTER, KEY_DOWN}, 0xFF},
    {"group 7 has no keys", 82, 0x7F, {KEY_DOWN, KEY_ENTER, KEY_F6, KEY_INSERT}, 0xFF},
    {"TI-85 Space is group 2 line 0", 85, 0xFB, {KEY_SPACE}, 0xFE},
    {"TI-83 Space is not in group 2", 83, 0xFB, {KEY_SPACE}, 0xFF},
    {"TI-83 Space is group 4 line 0", 83, 0xEF, {KEY_SPACE}, 0xFE},
    {"TI-82 X is group 5 line 1", 82, 0xDF, {KEY_X}, 0xFD},
    {"TI-85 X is group 1 line 1", 85, 0xFD, {KEY_X}, 0xFD},
    {"TI-83 F6 is group 3 line 7", 83, 0xF7, {KEY_F6}, 0x7F},
    {"TI-86 F6 presses nothing", 86, 0x00, {KEY_F6}, 0xFF},
    {"TI-86 Tab is group 6 line 7", 86, 0xBF, {KEY_TAB}, 0x7F},
    {"TI-83 Tab presses nothing", 83, 0x00, {KEY_TAB}, 0xFF},
    {"TI-83 Delete is group 6 line 7", 83, 0xBF, {KEY_DELETE}, 0x7F},
    {"TI-86 Insert is group 3 line 7", 86, 0xF7, {KEY_INSERT}, 0x7F},
    {"TI-82 comma is group 4 line 4", 82, 0xEF, {KEY_COMMA}, 0xEF},
    {"TI-85 comma is group 5 line 2", 85, 0xDF, {KEY_COMMA}, 0xFB},
    {"both Shift keys, group 6 line 5", 85, 0xBF, {KEY_LEFTSHIFT, KEY_RIGHTSHIFT}, 0xDF},
    {"right Ctrl, group 5 line 7", 82, 0xDF, {KEY_RIGHTCTRL}, 0x7F},
};

// Keys that press no position in either family: held alone they read as nothing held.
const int kUnmapped[] = {KEY_LEFTALT,   KEY_CAPSLOCK, KEY_NUMLOCK, KEY_SCROLLLOCK, KEY_SEMICOLON,
                         KEY_BACKSLASH, KEY_F11,      KEY_F12,     KEY_HOME,       KEY_PAGEUP,
                         KEY_END,       KEY_PAGEDOWN, KEY_SYSRQ,   KEY_PAUSE};

TEST(Keypad, MaskAndHeldKeys) {
  for (const KeypadCase& c : kKeypad) {
    SCOPED_TRACE(c.name);
    use_model(c.calc);
    KeypadMask = c.mask;
    for (int k : c.held) keypad_press(k);
    EXPECT_EQ(KeyboardRead(), c.expected);
  }
  keypad_release_all();
}

TEST(Keypad, KeysWithoutPositionReadNothing) {
  for (uint8_t calc : {82, 83, 85, 86}) {
    for (int k : kUnmapped) {
      for (int mask : {0x00, 0xFE, 0xBF, 0x7F}) {
        use_model(calc);
        KeypadMask = static_cast<uint8_t>(mask);
        keypad_press(k);
        EXPECT_EQ(KeyboardRead(), 0xFF) << "TI-" << int{calc} << " key " << k << " mask " << mask;
      }
    }
  }
  keypad_release_all();
}

// Every key of a model found by its name is pressed by each of its PC keys, the first of them
// what a front end holds: the keypad port shows it in its group and line, and only there (ON
// in the status port). Together the lists hold every PC key that presses anything.
TEST(Keypad, EveryNamedKeyIsPressedByEachOfItsPcKeys) {
  for (uint8_t calc : {82, 83, 85, 86}) {
    use_model(calc);
    std::set<int> listed;
    for (const CalcKey& k : calc_keys(calc)) {
      SCOPED_TRACE("TI-" + std::to_string(calc) + " " + k.name);
      const std::span<const uint8_t> pcs = pc_keys_of(calc, k);
      ASSERT_FALSE(pcs.empty());
      EXPECT_EQ(pc_key_of(calc, k), pcs[0]);
      EXPECT_EQ(find_calc_key(calc, k.name), &k);
      for (const int pc : pcs) {
        EXPECT_TRUE(listed.insert(pc).second) << "PC key " << pc << " listed twice";
        keypad_press(pc);
        if (k.group == GROUP_ON) {
          EXPECT_EQ(Z80_In(3) & 0x08, 0) << "ON held";
        } else {
          for (int g = 0; g < 8; ++g) {
            KeypadMask = static_cast<uint8_t>(~(1 << g));
            EXPECT_EQ(KeyboardRead(), g == k.group ? (0xFF ^ (1 << k.bit)) : 0xFF)
                << "group " << g << " key " << pc;
          }
        }
        keypad_release(pc);
      }
    }
    KeypadMask = 0;
    for (int code = 1; code < KB_KEYS; ++code) {
      keypad_press(code);
      EXPECT_EQ(KeyboardRead() != 0xFF, listed.count(code) && code != KEY_BACKSLASH)
          << "TI-" << int{calc} << " key " << code;
      keypad_release(code);
    }
  }
  EXPECT_TRUE(pc_keys_of(84, {"ON", GROUP_ON, 0}).empty());
  EXPECT_TRUE(pc_keys_of(83, {"NONE", 7, 0}).empty());
}

// Every PC key names the key it presses, as the keypad and status ports see it; the keys that
// press nothing (hotkeys, Caps Lock) name none.
TEST(Keypad, EachPcKeyNamesTheKeyThePortsSee) {
  for (uint8_t calc : {82, 83, 85, 86}) {
    use_model(calc);
    for (int code = 1; code < KB_KEYS; ++code) {
      SCOPED_TRACE("TI-" + std::to_string(calc) + " PC key " + std::to_string(code));
      keypad_press(code);
      const CalcKey* seen = nullptr;
      if ((Z80_In(3) & 0x08) == 0) seen = find_calc_key(calc, "ON");
      for (int g = 0; g < 8; ++g) {
        KeypadMask = static_cast<uint8_t>(~(1 << g));
        const int lines = KeyboardRead() ^ 0xFF;
        for (const CalcKey& k : calc_keys(calc)) {
          if (k.group == g && lines == 1 << k.bit) seen = &k;
        }
      }
      EXPECT_EQ(calc_key_of(calc, code), seen);
      keypad_release(code);
    }
  }
}

TEST(Keypad, NamesAreFoundWhateverTheCaseAndOnlyOnTheirModel) {
  // clang-format off
  struct Case { uint8_t calc; const char* name; bool found; } cases[] = {
      {83, "enter", true}, {83, "2nd", true}, {83, "Mul", true}, {86, "MORE", true},
      {83, "MORE", false}, {85, "VARS", false}, {83, "", false}, {83, "ENTERX", false},
      {84, "ENTER", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(find_calc_key(c.calc, c.name) != nullptr, c.found) << c.calc << " " << c.name;
  }
}

}  // namespace
