// help.h: the text of the help overlay, and the names of the PC keys.
//
// Offers HOTKEYS (the emulator's own keys, their Alt shortcuts and what they do), hotkey_keys,
// pc_key_name (a machine/keypad.h
// code as a user finds it on the keyboard), pc_keys_text (a calculator key's PC keys, as
// the keypad shows them on hover) and help_lines (the whole overlay: calculator keys, then
// hotkeys). The window title names HELP_KEY.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keypad.h"
#include "view/keypad_layout.h"

struct Hotkey {
  const char* key;  // as printed on a US keyboard; "" for an Alt shortcut alone
  const char* alt;  // the Alt shortcut that does the same, or nullptr
  const char* action;
  uint8_t code = 0;  // the PC key: a hotkey only on a model where it presses no calculator key
};

inline constexpr const char* HELP_KEY = "Pause";
inline constexpr const char* KEYPAD_KEY = "Num Lock";

inline constexpr Hotkey HOTKEYS[] = {
    {"End", nullptr, "the monitor, in the terminal"},
    {"", "Alt+D", "debugger panes: Alt+C I N F U J"},
    {"F11", "Alt+Q", "save the RAM image and quit"},
    {"F12", nullptr, "quit without saving"},
    {"Page Up", "Alt+S", "save the RAM image"},
    {"Page Down", "Alt+L", "reload the RAM image"},
    {"Home", "Alt+B", "the BMP snapshot"},
    {"Print Screen", "Alt+P", "PNG snapshots of the LCD"},
    {"Scroll Lock", "Alt+G", "start or stop a GIF recording"},
    {"Caps Lock", "Alt+R", "start or stop a script recording"},
    {KEYPAD_KEY, "Alt+K", "show or hide the keypad"},
    {HELP_KEY, "Alt+H", "show or hide this help"},
    {"", "Alt+O", "send a file"},
    {"", "Alt+E", "receive the next variable sent"},
    {"", "Alt+T", "unthrottled, or real speed again"},
    {"", "Alt+W", "pause the calculator, or run it again"},
    {"", "Alt+V", "paste: type the clipboard's text"},
    {"", "Alt+X", "copy the LCD to the clipboard"},
    {"Tab held", nullptr, "unthrottled while held", KEY_TAB},
    {"", "Alt+M", "hide or show the menu bar"},
    {"View > Keyboard", nullptr, "keys by place, or as typed (-keys)"},
    {"mouse", nullptr, "click keys; hover: PC keys; right: menu"},
};

// How the help shows a hotkey's keys: "End, Alt+D", "F12", "Alt+O".
std::string hotkey_keys(const Hotkey& h);

// "Enter", "KP 7", "Shift" (either); "" for a code no key of the emulator uses.
std::string_view pc_key_name(uint8_t code);

// The PC keys that press a calculator key, joined, each name once: "7, O, KP 7", "Shift".
std::string pc_keys_text(const KeypadLayout& pad, const PadKey& key);

struct HelpLine {
  std::string left, right;  // a heading has only `left`
  bool heading = false;
};

// The overlay's lines for a keypad: a heading and one line per calculator key (its label and
// its PC keys), then a heading and one line per hotkey of the model.
std::vector<HelpLine> help_lines(const KeypadLayout& pad);
