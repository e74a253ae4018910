// keypad.cpp: the PC keys held now, seen as the calculator's key matrix.
//
// The ROM writes a group mask to port 1 (a 0 bit selects the group) and reads back the eight
// data lines; a 0 bit is a held key. With several groups selected each one flips the bits of
// its own held keys in turn, so two selected groups with a held key on one line cancel out.
// Each PC key stands for one matrix position by itself; several PC keys may press the same one.
#include "machine/keypad.h"

#include "machine/hardware.h"

namespace {

constexpr int KEYS_PER_POSITION = 3;

// One matrix position (group, data bit) and the PC keys that press it; 0 ends the list.
struct KeyPosition {
  uint8_t group, bit;
  uint8_t keys[KEYS_PER_POSITION];
};

// Positions without a key (all of group 7, group 0 bits 4-7, bit 7 of groups 1 and 2,
// group 5 bit 0) are left out. Tab, F11, F12, Home, End, Page Up/Down, the window's hotkeys
// and Backslash (the ON key, read by the status port) press nothing.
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

// The PC keys of the model's family; none for a model code that is not a calculator.
std::span<const KeyPosition> pc_keys(uint8_t calc) {
  if (calc == 82 || calc == 83) return kKeys8283;
  if (calc == 85 || calc == 86) return kKeys8586;
  return {};
}

// --- names ------------------------------------------------------------------------------------
// The keys as the calculators label them, for scripts and the drawn keypad. A key that both
// families have has the same name on both.
// clang-format off
constexpr CalcKey kNames8283[] = {
    {"DOWN", 0, 0},   {"LEFT", 0, 1},    {"RIGHT", 0, 2},  {"UP", 0, 3},
    {"ENTER", 1, 0},  {"ADD", 1, 1},     {"SUB", 1, 2},    {"MUL", 1, 3},
    {"DIV", 1, 4},    {"POWER", 1, 5},   {"CLEAR", 1, 6},  {"NEG", 2, 0},
    {"3", 2, 1},      {"6", 2, 2},       {"9", 2, 3},      {"RPAREN", 2, 4},
    {"TAN", 2, 5},    {"VARS", 2, 6},    {"DOT", 3, 0},    {"2", 3, 1},
    {"5", 3, 2},      {"8", 3, 3},       {"LPAREN", 3, 4}, {"COS", 3, 5},
    {"PRGM", 3, 6},   {"STAT", 3, 7},    {"0", 4, 0},      {"1", 4, 1},
    {"4", 4, 2},      {"7", 4, 3},       {"COMMA", 4, 4},  {"SIN", 4, 5},
    {"MATRX", 4, 6},  {"XTTHETA", 4, 7}, {"STO", 5, 1},    {"LN", 5, 2},
    {"LOG", 5, 3},    {"SQUARE", 5, 4},  {"RECIP", 5, 5},  {"MATH", 5, 6},
    {"ALPHA", 5, 7},  {"GRAPH", 6, 0},   {"TRACE", 6, 1},  {"ZOOM", 6, 2},
    {"WINDOW", 6, 3}, {"YEQU", 6, 4},    {"2ND", 6, 5},    {"MODE", 6, 6},
    {"DEL", 6, 7},    {"ON", GROUP_ON, 0},
};
// clang-format on

// clang-format off
constexpr CalcKey kNames8586[] = {
    {"DOWN", 0, 0},   {"LEFT", 0, 1},    {"RIGHT", 0, 2},  {"UP", 0, 3},
    {"ENTER", 1, 0},  {"ADD", 1, 1},     {"SUB", 1, 2},    {"MUL", 1, 3},
    {"DIV", 1, 4},    {"POWER", 1, 5},   {"CLEAR", 1, 6},  {"NEG", 2, 0},
    {"3", 2, 1},      {"6", 2, 2},       {"9", 2, 3},      {"RPAREN", 2, 4},
    {"TAN", 2, 5},    {"CUSTOM", 2, 6},  {"DOT", 3, 0},    {"2", 3, 1},
    {"5", 3, 2},      {"8", 3, 3},       {"LPAREN", 3, 4}, {"COS", 3, 5},
    {"PRGM", 3, 6},   {"DEL", 3, 7},     {"0", 4, 0},      {"1", 4, 1},
    {"4", 4, 2},      {"7", 4, 3},       {"EE", 4, 4},     {"SIN", 4, 5},
    {"STAT", 4, 6},   {"XVAR", 4, 7},    {"STO", 5, 1},    {"COMMA", 5, 2},
    {"SQUARE", 5, 3}, {"LN", 5, 4},      {"LOG", 5, 5},    {"GRAPH", 5, 6},
    {"ALPHA", 5, 7},  {"F5", 6, 0},      {"F4", 6, 1},     {"F3", 6, 2},
    {"F2", 6, 3},     {"F1", 6, 4},      {"2ND", 6, 5},    {"EXIT", 6, 6},
    {"MORE", 6, 7},   {"ON", GROUP_ON, 0},
};
// clang-format on

// Each name once, and the named positions are exactly those the PC keys press, so a key
// reached by name is always a real key.
constexpr bool names_match(std::span<const CalcKey> names, std::span<const KeyPosition> keys) {
  for (const CalcKey& n : names) {
    int same = 0, positions = 0;
    for (const CalcKey& m : names) {
      if (std::string_view(n.name) == m.name) ++same;
    }
    for (const KeyPosition& p : keys) {
      if (p.group == n.group && p.bit == n.bit) ++positions;
    }
    if (same != 1 || (n.group != GROUP_ON && positions != 1)) return false;
  }
  return names.size() == keys.size() + 1;  // and ON
}
static_assert(names_match(kNames8283, kKeys8283));
static_assert(names_match(kNames8586, kKeys8586));

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

uint8_t kb_key[KB_KEYS];
int kb_keys_pressed;

void keypad_press(int code) {
  if (code <= 0 || code >= KB_KEYS || kb_key[code]) return;
  kb_key[code] = 1;
  ++kb_keys_pressed;
}

void keypad_release(int code) {
  if (code <= 0 || code >= KB_KEYS || !kb_key[code]) return;
  kb_key[code] = 0;
  --kb_keys_pressed;
}

void keypad_release_all() {
  for (uint8_t& k : kb_key) k = 0;
  kb_keys_pressed = 0;
}

std::span<const CalcKey> calc_keys(uint8_t calc) {
  if (calc == 82 || calc == 83) return kNames8283;
  if (calc == 85 || calc == 86) return kNames8586;
  return {};
}

const CalcKey* find_calc_key(uint8_t calc, std::string_view name) {
  for (const CalcKey& k : calc_keys(calc)) {
    if (same_name(k.name, name)) return &k;
  }
  return nullptr;
}

std::span<const uint8_t> pc_keys_of(uint8_t calc, const CalcKey& key) {
  static constexpr uint8_t ON_KEYS[] = {KEY_BACKSLASH};
  if (key.group == GROUP_ON) return pc_keys(calc).empty() ? std::span<const uint8_t>{} : ON_KEYS;
  for (const KeyPosition& p : pc_keys(calc)) {
    if (p.group != key.group || p.bit != key.bit) continue;
    size_t n = 0;
    while (n < KEYS_PER_POSITION && p.keys[n] != 0) ++n;
    return {p.keys, n};
  }
  return {};
}

int pc_key_of(uint8_t calc, const CalcKey& key) {
  const std::span<const uint8_t> keys = pc_keys_of(calc, key);
  return keys.empty() ? 0 : keys[0];
}

const CalcKey* calc_key_of(uint8_t calc, int code) {
  if (code == KEY_BACKSLASH) return find_calc_key(calc, "ON");
  if (code <= 0 || code >= KB_KEYS) return nullptr;
  for (const KeyPosition& p : pc_keys(calc)) {
    for (uint8_t k : p.keys) {
      if (k != code) continue;
      for (const CalcKey& named : calc_keys(calc)) {
        if (named.group == p.group && named.bit == p.bit) return &named;
      }
    }
  }
  return nullptr;
}

int KeyboardRead() {
  if (KeypadMask == 0xFF || kb_keys_pressed == 0) return 0xFF;
  const std::span<const KeyPosition> table = pc_keys(CALC);

  // The data lines of each selected group that carry a held key (one bit however many keys).
  uint8_t held[8] = {};
  for (const KeyPosition& p : table) {
    if (KeypadMask & (1u << p.group)) continue;
    for (uint8_t k : p.keys) {
      if (k != 0 && kb_key[k]) {
        held[p.group] |= static_cast<uint8_t>(1u << p.bit);
        break;
      }
    }
  }

  int result = 0xFF;
  for (uint8_t lines : held) result ^= lines;
  return result;
}
