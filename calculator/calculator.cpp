// calculator.cpp: the calculator's parts, called in the order they need.
#include "calculator/calculator.h"

#include <cstring>

#include "core/z80.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/link.h"
#include "machine/state.h"

bool calculator_set_model(int model) {
  // The range test comes before the cast, which keeps only the low eight bits: 339 would otherwise
  // become 83 and pass.
  if (model < 0 || model > 255 || !IsModel(static_cast<uint8_t>(model))) return false;
  SetCalc(model);
  SetModelSizes();
  return true;
}

bool calculator_power_on(int model) {
  // Tested before the reset, so a refused number leaves the current machine as it was.
  if (model < 0 || model > 255 || !IsModel(static_cast<uint8_t>(model))) return false;
  Z80_Reset();
  calculator_set_model(model);
  ResetHardware();
  // Clears the whole array rather than ROMSIZE bytes, so nothing of a larger model's ROM stays
  // behind.
  std::memset(ROM, 0, sizeof ROM);
  std::memset(RAM, 0, sizeof RAM);
  keypad_release_all();
  link_reset_adapter();
  link_attach(nullptr);
  LINK = 'K';
  InitDisplay();
  return true;
}

std::span<uint8_t> calculator_rom() { return {ROM, ROMSIZE}; }
void calculator_cold_start() { ColdStart(); }

void calculator_interrupt_step() { Z80_AcceptInterrupt(Z80_Interrupt()); }

void calculator_run_period() {
  Z80_RunPeriod();
  DrawScreen();
}

void calculator_period() {
  calculator_interrupt_step();
  calculator_run_period();
}

void calculator_key(int code, bool down) { down ? keypad_press(code) : keypad_release(code); }
void calculator_release_keys() { keypad_release_all(); }

size_t calculator_image_size() { return SAVSIZE; }
// No length is passed, so the buffer must fit the image size of the model set at the time of the
// call.
void calculator_save_image(uint8_t* bytes) { SaveState(bytes); }
void calculator_load_image(const uint8_t* bytes) { LoadState(bytes); }
