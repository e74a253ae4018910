// keypad.h: the calculator's keypad, and the held keys that the front ends push in.
//
// Owns the key state: kb_key (held flag per PC key code) and kb_keys_pressed (how many keys
// are held). The front ends set it between two periods: the window from the PC keyboard, a
// drawn keypad from the mouse, a script by key name; nothing in the calculator reads the
// keyboard itself.
// Offers keypad_press/keypad_release/keypad_release_all, KeyboardRead (the keypad port's byte
// for the group mask in KeypadMask), and the calculator's keys by name (calc_keys,
// find_calc_key) with the PC keys that stand for each (pc_key_of, pc_keys_of) and back
// (calc_key_of).
// Calls nothing.
//
// Key codes are PC set-1 make codes for unprefixed keys and 96..111 for the E0-prefixed ones;
// they equal the Linux input-event key codes of the same keys, as do Print Screen (99) and
// Pause (119), which have no make code of their own. Backslash is the ON key, which the status
// port reads; the hotkeys (End, F11, F12, Page Up, Page Down, Home, and the window's Print
// Screen, Scroll Lock, Num Lock and Pause) are held here like any other key and press nothing
// on the calculator.
//
//   group  TI-82/83 data bits 0..7                  TI-85/86 data bits 0..7
//   0      DOWN LEFT RIGHT UP                        DOWN LEFT RIGHT UP
//   1      ENTER + - x / ^ CLEAR                     ENTER + - x / ^ CLEAR
//   2      (-) 3 6 9 ) TAN VARS                      (-) 3 6 9 ) TAN CUSTOM
//   3      . 2 5 8 ( COS PRGM STAT                   . 2 5 8 ( COS PRGM DEL
//   4      0 1 4 7 , SIN MATRX X,T,theta             0 1 4 7 EE SIN STAT x-VAR
//   5      - STO LN LOG x^2 x^-1 MATH ALPHA          - STO , x^2 LN LOG GRAPH ALPHA
//   6      GRAPH TRACE ZOOM WINDOW Y= 2ND MODE DEL   F5 F4 F3 F2 F1 2ND EXIT MORE
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// clang-format off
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
  KEY_KPENTER = 96, KEY_RIGHTCTRL = 97, KEY_KPSLASH = 98, KEY_SYSRQ = 99, KEY_HOME = 102,
  KEY_UP = 103, KEY_PAGEUP = 104, KEY_LEFT = 105, KEY_RIGHT = 106, KEY_END = 107, KEY_DOWN = 108,
  KEY_PAGEDOWN = 109, KEY_INSERT = 110, KEY_DELETE = 111, KEY_PAUSE = 119,
};
// clang-format on

constexpr int KB_KEYS = 128;

// --- the held keys -----------------------------------------------------------------------------
extern uint8_t kb_key[KB_KEYS];  // non-zero while the key with that code is held
extern int kb_keys_pressed;      // keys held now; a held key counts once

// A key already in that state is left alone, so the count never counts one key twice.
// Codes outside 1..127 are ignored.
void keypad_press(int code);
void keypad_release(int code);
void keypad_release_all();

// The keypad port: 0xFF with no group selected or no key held; else, for each group selected
// by a 0 bit of KeypadMask, the data lines with a held key of that group flipped to 0 (two
// selected groups with a held key on one line cancel out).
int KeyboardRead();

// --- the calculator's keys by name -------------------------------------------------------------
constexpr uint8_t GROUP_ON = 0xFF;  // the ON key: not in the matrix, read by the status port

struct CalcKey {
  const char* name;  // upper case, no spaces: ENTER, 2ND, MUL, ...
  uint8_t group;     // 0..6, or GROUP_ON
  uint8_t bit;
};

// Every key of the model's keypad (CALC 82/83 and 85/86 share a matrix), ON included.
std::span<const CalcKey> calc_keys(uint8_t calc);
// The key of that name (compared without regard to case); nullptr when the model has none.
const CalcKey* find_calc_key(uint8_t calc, std::string_view name);
// Every PC key that presses the key, as its table lists them (Backslash for ON); none for a
// key the model does not have.
std::span<const uint8_t> pc_keys_of(uint8_t calc, const CalcKey& key);
// The first of them: what a front end holds to press the key; 0 for none.
int pc_key_of(uint8_t calc, const CalcKey& key);
// The key a PC key presses (Backslash: ON); nullptr for a key that presses none (a hotkey).
const CalcKey* calc_key_of(uint8_t calc, int code);
