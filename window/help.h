// help.h: the text of the help overlay, and the names of the PC keys.
//
// Offers HOTKEYS (the emulator's own keys and what they do), pc_key_name (a machine/keypad.h
// code as a user finds it on the keyboard), pc_keys_text (a calculator key's PC keys, as
// the keypad shows them on hover) and help_lines (the whole overlay: calculator keys, then
// hotkeys). The window title names HELP_KEY.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/keypad_layout.h"

struct Hotkey {
  const char* key;     // as printed on a US keyboard
  const char* action;
};

inline constexpr const char* HELP_KEY = "Pause";
inline constexpr const char* KEYPAD_KEY = "Num Lock";

inline constexpr Hotkey HOTKEYS[] = {
    {"End", "the monitor, in the terminal"},
    {"F11", "save the RAM image and quit"},
    {"F12", "quit without saving"},
    {"Page Up", "save the RAM image"},
    {"Page Down", "reload the RAM image"},
    {"Home", "the BMP snapshot"},
    {"Print Screen", "PNG snapshots of the LCD"},
    {"Scroll Lock", "start or stop a GIF recording"},
    {"Caps Lock", "start or stop a script recording"},
    {KEYPAD_KEY, "show or hide the keypad"},
    {HELP_KEY, "show or hide this help"},
    {"mouse", "click keys; hover: PC keys"},
};

// "Enter", "KP 7", "Shift" (either); "" for a code no key of the emulator uses.
std::string_view pc_key_name(uint8_t code);

// The PC keys that press a calculator key, joined, each name once: "7, O, KP 7", "Shift".
std::string pc_keys_text(const KeypadLayout& pad, const PadKey& key);

struct HelpLine {
  std::string left, right;  // a heading has only `left`
  bool heading = false;
};

// The overlay's lines for a keypad: a heading and one line per calculator key (its label and
// its PC keys), then a heading and one line per hotkey.
std::vector<HelpLine> help_lines(const KeypadLayout& pad);
