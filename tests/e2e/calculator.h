// calculator.h: the whole emulated calculator in-process, running Zelkora's own firmware.
//
// power_on resets the CPU, the hardware and the keyboard and loads a built firmware ROM with
// a RAM image name (cold start when the file does not exist, else the image is restored);
// run executes whole interrupt periods through the core and the periodic service; type
// presses keys as a person would, each held for a few periods and released for a few.
// Shared by the end-to-end tests and the firmware benchmark.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/z80.h"
#include "display/display.h"
#include "host/keyboard.h"
#include "machine/hardware.h"
#include "shell/zelkora.h"
#include "tests/lib/tempdir.h"

namespace calc {

inline std::string firmware_rom(int model) {
  return std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".rom";
}

// The firmware's labels and constants, from the assembler's symbol table beside the ROM
// (lines "name<tab>EQU 01234H").
inline std::map<std::string, unsigned> symbols(int model) {
  std::ifstream in(std::string(ZELKORA_FIRMWARE_DIR) + "/ti" + std::to_string(model) + ".sym");
  std::map<std::string, unsigned> table;
  std::string name, equ, value;
  while (in >> name >> equ >> value) {
    if (equ == "EQU") table[name] = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 16));
  }
  return table;
}

// A fresh machine, as a new run of the program would have it, then LoadMEM.
inline void power_on(int model, const std::string& rom, const std::string& image) {
  Z80_Reset();
  ResetHardware();
  kb_release_all();
  key_stuck = 0;
  InitRAM = 0;
  SetCalc(model);
  LoadMEM(rom.c_str(), image.c_str());
  InitDisplay();
}

inline void run(int periods) {
  for (int i = 0; i < periods; ++i) Z80_Execute();
}

inline unsigned peek16(unsigned address) {
  return static_cast<unsigned>(Z80_RDMEM(static_cast<int>(address & 0xFFFF))) |
         static_cast<unsigned>(Z80_RDMEM(static_cast<int>((address + 1) & 0xFFFF))) << 8;
}

inline uint32_t peek32(unsigned address) { return peek16(address) | peek16(address + 2) << 16; }

// True when the period's interrupt found the CPU halted in the firmware's main loop: the
// interrupt has just pushed the address after that HALT.
inline bool idle(unsigned main_loop) {
  return R.PC.W == 0x0038 && peek16(R.SP.W) == main_loop + 1;
}

// Key names used by type(): digits and + - * / ( ) as on the keypad, '~' the (-) key,
// '\n' ENTER, '=' STO (the PC's = key), '<' DEL, '#' CLEAR, 'P' PRGM. The PC keys are the
// same on both keypad families.
inline int key_code(char c) {
  if (c >= '1' && c <= '9') return KEY_1 + (c - '1');
  switch (c) {
    case '0': return KEY_0;
    case '+': return KEY_KPPLUS;
    case '-': return KEY_KPMINUS;
    case '~': return KEY_MINUS;
    case '*': return KEY_KPASTERISK;
    case '/': return KEY_SLASH;
    case '(': return KEY_LEFTBRACE;
    case ')': return KEY_RIGHTBRACE;
    case '\n': return KEY_ENTER;
    case '=': return KEY_EQUAL;
    case '<': return KEY_DELETE;
    case '#': return KEY_BACKSPACE;
    case 'P': return KEY_F9;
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
    kb_press(code);
    run(HOLD_PERIODS);
    kb_release(code);
    run(c == '\n' || c == '=' ? ENTER_PERIODS : GAP_PERIODS);
  }
  return true;
}

}  // namespace calc
