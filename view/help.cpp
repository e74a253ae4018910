// help.cpp: the help overlay's text.
#include "view/help.h"

#include <array>

#include "machine/keypad.h"

namespace {

// Builds the help overlay's lines for one calculator: a heading, each keypad key with the PC keys
// that press it, then the hotkeys. The code-to-name table is computed at compile time, so a
// look-up is a plain array access. help_lines drives the rest: pc_keys_text turns a key's codes
// into names through pc_key_name, and hotkey_keys joins a hotkey's own texts.
struct KeyName {
  uint8_t code;
  const char* name;
};

// Every PC key a keypad table, the ON key or a hotkey uses.
// clang-format off
constexpr KeyName KEY_NAMES[] = {
    {KEY_ESC, "Esc"}, {KEY_1, "1"}, {KEY_2, "2"}, {KEY_3, "3"}, {KEY_4, "4"}, {KEY_5, "5"},
    {KEY_6, "6"}, {KEY_7, "7"}, {KEY_8, "8"}, {KEY_9, "9"}, {KEY_0, "0"}, {KEY_MINUS, "-"},
    {KEY_EQUAL, "="}, {KEY_BACKSPACE, "Backspace"}, {KEY_TAB, "Tab"}, {KEY_Q, "Q"}, {KEY_W, "W"},
    {KEY_E, "E"}, {KEY_R, "R"}, {KEY_T, "T"}, {KEY_Y, "Y"}, {KEY_U, "U"}, {KEY_I, "I"},
    {KEY_O, "O"}, {KEY_P, "P"}, {KEY_LEFTBRACE, "["}, {KEY_RIGHTBRACE, "]"}, {KEY_ENTER, "Enter"},
    {KEY_LEFTCTRL, "Ctrl"}, {KEY_A, "A"}, {KEY_S, "S"}, {KEY_D, "D"}, {KEY_F, "F"},
    {KEY_G, "G"}, {KEY_H, "H"}, {KEY_J, "J"}, {KEY_K, "K"}, {KEY_L, "L"}, {KEY_SEMICOLON, ";"},
    {KEY_APOSTROPHE, "'"}, {KEY_GRAVE, "`"}, {KEY_LEFTSHIFT, "Shift"}, {KEY_BACKSLASH, "\\"},
    {KEY_Z, "Z"}, {KEY_X, "X"}, {KEY_C, "C"}, {KEY_V, "V"}, {KEY_B, "B"}, {KEY_N, "N"},
    {KEY_M, "M"}, {KEY_COMMA, ","}, {KEY_DOT, "."}, {KEY_SLASH, "/"},
    {KEY_RIGHTSHIFT, "Shift"}, {KEY_KPASTERISK, "KP *"}, {KEY_SPACE, "Space"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"},
    {KEY_F6, "F6"}, {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"},
    {KEY_KP7, "KP 7"}, {KEY_KP8, "KP 8"}, {KEY_KP9, "KP 9"}, {KEY_KPMINUS, "KP -"},
    {KEY_KP4, "KP 4"}, {KEY_KP5, "KP 5"}, {KEY_KP6, "KP 6"}, {KEY_KPPLUS, "KP +"},
    {KEY_KP1, "KP 1"}, {KEY_KP2, "KP 2"}, {KEY_KP3, "KP 3"}, {KEY_KP0, "KP 0"},
    {KEY_KPDOT, "KP ."}, {KEY_F11, "F11"}, {KEY_F12, "F12"}, {KEY_KPENTER, "KP Enter"},
    {KEY_RIGHTCTRL, "Ctrl"}, {KEY_KPSLASH, "KP /"}, {KEY_HOME, "Home"}, {KEY_UP, "Up"},
    {KEY_PAGEUP, "Page Up"}, {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"}, {KEY_END, "End"},
    {KEY_DOWN, "Down"}, {KEY_PAGEDOWN, "Page Down"}, {KEY_INSERT, "Insert"},
    {KEY_DELETE, "Delete"},
};
// clang-format on

constexpr std::array<const char*, KB_KEYS> make_names() {
  // Starts out all null, which marks a code with no name. As this runs at compile time, a code in
  // KEY_NAMES outside the table stops the build.
  std::array<const char*, KB_KEYS> t{};
  for (const KeyName& k : KEY_NAMES) t[k.code] = k.name;
  return t;
}
constexpr std::array<const char*, KB_KEYS> NAMES = make_names();

}  // namespace

std::string_view pc_key_name(uint8_t code) {
  const char* n = code < KB_KEYS ? NAMES[code] : nullptr;
  return n ? n : "";
}

std::string pc_keys_text(const KeypadLayout& pad, const PadKey& key) {
  std::string text;
  std::string_view last;
  for (uint8_t code : pc_keys_of(pad, key)) {
    const std::string_view name = pc_key_name(code);
    // Compares only with the name just before: the codes of both Shift keys in a row give one
    // "Shift", but with another key between them it would appear twice.
    if (name == last) continue;  // left and right Shift, left and right Ctrl
    if (!text.empty()) text += ", ";
    text += name;
    last = name;
  }
  return text;
}

std::string hotkey_keys(const Hotkey& h) {
  std::string keys = h.key;
  // alt may be null; then key stands alone.
  if (h.alt) keys += (keys.empty() ? "" : ", ") + std::string(h.alt);
  return keys;
}

std::vector<HelpLine> help_lines(const KeypadLayout& pad) {
  std::vector<HelpLine> lines;
  lines.push_back({"TI-" + std::to_string(pad.model) + " key: PC keys", "", true});
  for (const PadKey& k : pad.keys) lines.push_back({k.label, pc_keys_text(pad, k)});
  lines.push_back({"Hotkeys", "", true});
  for (const Hotkey& h : HOTKEYS) {
    // A hotkey whose PC key presses a calculator key on this model is left out, so the list can
    // differ between models. Hotkeys with code 0 are always listed, without a look-up.
    if (h.code && calc_key_of(static_cast<uint8_t>(pad.model), h.code)) continue;
    lines.push_back({hotkey_keys(h), h.action});
  }
  return lines;
}
