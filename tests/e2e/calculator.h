// calculator.h: the whole emulated calculator in-process, running Zelkora's own firmware.
//
// power_on starts a built firmware ROM on a fresh machine, or from a RAM image's bytes; run
// executes whole interrupt periods as the program does; type presses keys as a person would,
// each held for a few periods and released for a few; snapshot is the Home key's bitmap.
// Shared by the end-to-end tests and the firmware benchmark.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/lib/machine.h"

namespace calc {

using machine::peek16;
using machine::peek32;
using machine::run;

inline std::string firmware_rom(int model) {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
}

// The firmware's labels and constants, from the assembler's symbol table beside the ROM
// (lines "name<tab>EQU 01234H", a label's name followed by a colon).
inline std::map<std::string, unsigned> symbols(int model) {
  std::ifstream in(std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".sym");
  std::map<std::string, unsigned> table;
  std::string name, equ, value;
  while (in >> name >> equ >> value) {
    if (!name.empty() && name.back() == ':') name.pop_back();  // a label
    if (equ == "EQU") table[name] = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 16));
  }
  return table;
}

// A fresh machine on the model's firmware, as a new run of the program would have it; with
// an image, restored from it as the program restores its RAM image file.
inline bool power_on(int model, const std::vector<uint8_t>& image = {}) {
  if (!machine::boot(model, firmware_rom(model))) return false;
  if (!image.empty()) machine::load(image);
  return true;
}

// The Home key's snapshot bitmap of the display memory now.
inline std::vector<uint8_t> snapshot() {
  std::vector<uint8_t> bmp(SNAPSHOT_BYTES_MAX);
  bmp.resize(static_cast<size_t>(EncodeSnapShot(bmp.data())));
  return bmp;
}

// True when the period's interrupt found the CPU halted in the firmware's main loop: the
// interrupt has just pushed the address after that HALT.
inline bool idle(unsigned main_loop) { return R.PC.W == 0x0038 && peek16(R.SP.W) == main_loop + 1; }

// Key names used by type(): digits, . , and + - * / ( ) ^ as on the keypad, '~' the (-) key,
// '\n' ENTER, '=' STO (the PC's = key), '<' DEL, '#' CLEAR, 'P' PRGM, '[' 2nd, ']' ALPHA,
// '{' MODE on the TI-82/83 (EXIT on the TI-85/86), '>' and '}' the right and left arrows,
// and
// the letters A to Z but P the PC keys that press the key with that letter (after ALPHA, the
// letter; alone, what the key does: on the TI-83 E is SIN, on the TI-86 B is). The PC keys
// are the same on both keypad families.
inline int key_code(char c) {
  static constexpr uint8_t letters[26] = {
      KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
      KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  if (c >= '1' && c <= '9') return KEY_1 + (c - '1');
  if (c >= 'A' && c <= 'Z' && c != 'P') return letters[c - 'A'];
  switch (c) {
    case '0': return KEY_0;
    case '.': return KEY_DOT;
    case ',': return KEY_COMMA;
    case '+': return KEY_KPPLUS;
    case '-': return KEY_KPMINUS;
    case '~': return KEY_MINUS;
    case '*': return KEY_KPASTERISK;
    case '/': return KEY_SLASH;
    case '^': return KEY_GRAVE;
    case '(': return KEY_LEFTBRACE;
    case ')': return KEY_RIGHTBRACE;
    case '\n': return KEY_ENTER;
    case '=': return KEY_EQUAL;
    case '<': return KEY_DELETE;
    case '#': return KEY_BACKSPACE;
    case 'P': return KEY_F9;
    case '[': return KEY_LEFTSHIFT;
    case '{': return KEY_ESC;
    case '>': return KEY_RIGHT;
    case '}': return KEY_LEFT;
    case ']': return KEY_LEFTCTRL;
    default: return -1;
  }
}

constexpr int HOLD_PERIODS = 3;
constexpr int GAP_PERIODS = 3;
constexpr int ENTER_PERIODS = 12;  // an ENTER redraws the whole display: let it finish

// Presses the keys one after another; a fixed number of periods per key, so a run is the
// same every time. Returns false for a key name without a key.
inline bool type(const std::string& keys) {
  for (char c : keys) {
    const int code = key_code(c);
    if (code < 0) return false;
    keypad_press(code);
    run(HOLD_PERIODS);
    keypad_release(code);
    run(c == '\n' || c == 'P' ? ENTER_PERIODS : GAP_PERIODS);
  }
  return true;
}

}  // namespace calc
