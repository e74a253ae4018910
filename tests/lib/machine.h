// machine.h: a whole calculator in-process, driven the way the program's front ends drive it,
// on the calculator library alone (its door, calculator/calculator.h): no window, no platform, no
// fork.
//
// power_on puts every part of the machine in its power-on state for a model; load_rom fills
// the ROM from a file; cold_start starts it as a fresh calculator. run executes whole periods
// as the program does (the core's period, the screen's refresh, the timer interrupt); press,
// release and tap hold keys; lcd reads the picture; save and load go through the RAM image's
// bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "core/z80.h"
#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/link.h"
#include "machine/state.h"

namespace machine {

inline void power_on(int model) { calculator_power_on(model); }

// The ROM image at `path`, which must be exactly ROMSIZE bytes.
inline bool load_rom(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(f),
                                std::istreambuf_iterator<char>()};
  if (!f.good() && !f.eof()) return false;
  const std::span<uint8_t> rom = calculator_rom();
  if (bytes.size() != rom.size()) return false;
  std::copy(bytes.begin(), bytes.end(), rom.begin());
  return true;
}

// Power on, the ROM, and a fresh calculator at its boot entry.
inline bool boot(int model, const std::string& rom) {
  power_on(model);
  if (!load_rom(rom)) return false;
  calculator_cold_start();
  return true;
}

inline void run(int periods = 1) {
  for (int i = 0; i < periods; ++i) {
    calculator_run_period();
    calculator_interrupt_step();
  }
}

inline void press(int key) { calculator_key(key, true); }
inline void release(int key) { calculator_key(key, false); }

inline void tap(int key, int hold_periods, int gap_periods) {
  press(key);
  run(hold_periods);
  release(key);
  run(gap_periods);
}

// The key of that name on the model in CALC (ENTER, 7, MUL, ON ...): the PC key that presses
// it, or 0.
inline int key(const char* name) {
  const CalcKey* k = find_calc_key(CALC, name);
  return k ? pc_key_of(CALC, *k) : 0;
}

// The picture on the screen now: 64 rows of 96 or 128 blur levels (15 dark .. 128 clear).
inline uint8_t lcd_level(int row, int column) {
  return video_frame[lcd_shape().first_pixel() + row * SCREEN_W + column];
}

// The screen as text, '#' for a pixel darker than half way, '.' for a lighter one.
inline std::vector<std::string> lcd() {
  std::vector<std::string> rows;
  for (int y = 0; y < LCD_ROWS; ++y) {
    std::string row;
    for (int x = 0; x < lcd_shape().width; ++x) row += lcd_level(y, x) < (15 + 128) / 2 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<uint8_t> save() {
  std::vector<uint8_t> image(calculator_image_size());
  calculator_save_image(image.data());
  return image;
}

inline void load(const std::vector<uint8_t>& image) { calculator_load_image(image.data()); }

inline unsigned peek16(unsigned address) {
  return static_cast<unsigned>(Z80_RDMEM(static_cast<int>(address & 0xFFFF))) |
         static_cast<unsigned>(Z80_RDMEM(static_cast<int>((address + 1) & 0xFFFF))) << 8;
}

inline uint32_t peek32(unsigned address) { return peek16(address) | peek16(address + 2) << 16; }

}  // namespace machine
