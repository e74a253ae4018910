// module.h: the calculator as the web page drives it, through a few C functions that the
// WebAssembly module exports (the page's JavaScript calls them; the native tests and the
// benchmark call them too).
//
// Owns the page's session of the calculator: the model, the key queue (view/key_queue.h,
// with the scripts' timing), the periods run, the RAM image's bytes on their way in or out,
// and the LCD as last handed out (its colours, its text, the keypad's description).
// Offers power on, ROM and cold start; the RAM image as bytes in the desktop's file format;
// periods run as the desktop's main loop runs them; keys in (the PC keyboard by its
// KeyboardEvent.code, the keypad's keys by their script names); the LCD out as RGBA through
// the desktop's palette and as the script's text; the keypad's layout as JSON.
// Calls the calculator library (its door, calculator/calculator.h, and display/ for the LCD), the keypad layouts and the LCD's
// picture (view/), and the script's LCD text (script/lcd_text.h).
//
//   page                         module
//   zk_power_on(83) -> bytes     fill zk_rom(), zk_cold_start() or fill zk_image(), zk_load_image()
//   each animation frame         zk_run(n): [keys due -> interrupt step -> period -> DrawScreen]
//                                zk_lcd_update() ? draw zk_lcd_rgba()
//   keydown / pointerdown        zk_key(code, 1)      zelkora.press(name): zk_tap(name)
//   every few seconds, hidden    zk_save_image() -> zk_image(), zk_image_size() bytes
//
// Pointers point into the module's memory and stay valid until the next call of the same
// function (zk_rom, zk_image: for the whole session).
#pragma once

#include <cstdint>

extern "C" {

// --- the calculator ---------------------------------------------------------------------------
// A calculator of the model with no ROM yet, every part at its power-on state and no key
// held: the size of its ROM image in bytes, or 0 when the model is not 82, 83, 85 or 86.
int zk_power_on(int model);
uint8_t* zk_rom();     // ROMSIZE bytes to fill before zk_cold_start or zk_load_image
void zk_cold_start();  // a fresh calculator on the ROM: RAM erased, at the boot entry

// --- the RAM image: the desktop's file, byte for byte -----------------------------------------
int zk_image_size();   // the model's RAM image size
uint8_t* zk_image();   // room for the largest image
void zk_save_image();  // the machine now, into zk_image()
void zk_load_image();  // the machine from zk_image_size() bytes of zk_image()

// --- running ----------------------------------------------------------------------------------
// Periods as the desktop's main loop runs them: the key changes that are due, the timer
// interrupt step, the period's instructions, the LCD's refresh. A RAM image taken between two
// calls goes on there exactly, on the desktop as here.
void zk_run(int periods);
double zk_periods();  // periods run since power on

// --- keys -------------------------------------------------------------------------------------
int zk_key_code(const char* dom_code);  // a KeyboardEvent.code as a PC key code; 0 for none
int zk_presses_key(int code);           // 1 when the PC key presses a calculator key (ON too)
void zk_key(int code, int down);        // a PC key went down (1) or up (0)
// A script's press of the key of that name (any case: ENTER, 7, MUL): its number, which
// zk_taps_done reaches once the key has been held 50 ms and released 50 ms; -1 when the model
// has no such key.
int zk_tap(const char* name);
int zk_taps_done();
void zk_release_keys();    // every key up at once (the page lost the focus)
const uint8_t* zk_held();  // the held flag of each PC key code, 128 bytes

// --- the LCD ----------------------------------------------------------------------------------
int zk_lcd_width();  // 96 or 128 pixels; 64 rows
// 1 when the LCD's levels changed since the last call (or the model did): zk_lcd_rgba then
// holds the new picture.
int zk_lcd_update();
const uint8_t* zk_lcd_rgba();  // width x 64 pixels, 4 bytes each, top row first
uint32_t zk_clear_colour();    // 0xRRGGBB of a clear pixel: the glass around the LCD
const char* zk_lcd_text();     // 64 lines of '#' and '.', as the script's lcd prints them

// The model's keypad as JSON: its size in layout units, its colours, and each key's name,
// labels, style, rectangle, and the PC keys that press it (codes, the first the one the page
// holds, and their names).
const char* zk_keypad();

}  // extern "C"
