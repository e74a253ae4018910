// calculator.h: the calculator library's door: one calculator powered on, run period by period,
// keys in, the LCD and the RAM image out, each in the order its parts need.
//
// Owns nothing of its own: the calculator's state is the parts' (core/, machine/, display/).
// Offers calculator_set_model and calculator_power_on, the ROM to fill and the cold start,
// periods (with the timer interrupt's step and the LCD's refresh), keys, and the RAM image as
// bytes. Calls the core, the machine and the display; never the platform.
//
//   calculator_power_on(83)        every part at power on, no ROM yet, no key held, no cable
//   fill calculator_rom()          then calculator_cold_start() or calculator_load_image(bytes)
//   calculator_period()            the interrupt step, the period, the LCD's refresh
//   calculator_key(code, down)     between periods; the LCD: lcd_levels() (display/geometry.h)
//   calculator_save_image(bytes)   calculator_image_size() bytes, the desktop's RAM image file
//
// A RAM image is taken between a period and its interrupt step, so a period begins with the
// step: a run from an image goes on exactly where it was taken (after a power on, with
// interrupts off, the step does nothing). A host with work of its own between the period and
// the step (the desktop's service) calls the pieces: calculator_run_period, then its work, then
// calculator_interrupt_step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The model (82, 83, 85 or 86) and its sizes: ROM, RAM, RAM image. False, and nothing
// changed, for another number.
bool calculator_set_model(int model);
// The model as calculator_set_model, every part at its power-on state, ROM and RAM all zero, no
// key held, and the link port's cable none (a dead link, mode K); false for another number.
bool calculator_power_on(int model);

std::span<uint8_t> calculator_rom();  // the model's ROM image, to fill
void calculator_cold_start();  // a fresh calculator on the ROM: RAM erased, at the boot entry

// The timer interrupt's step: taken, or not, as the CPU decides.
void calculator_interrupt_step();
// The period's instructions, then the LCD's refresh.
void calculator_run_period();
// A period as the desktop's main loop runs it: the interrupt step, then calculator_run_period.
void calculator_period();

// A PC key code (machine/keypad.h) down or up; all of them up.
void calculator_key(int code, bool down);
void calculator_release_keys();

// The RAM image: the machine now into calculator_image_size() bytes, or from them.
size_t calculator_image_size();
void calculator_save_image(uint8_t* bytes);
void calculator_load_image(const uint8_t* bytes);
