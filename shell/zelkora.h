// zelkora.h: start-up, the periodic service and the RAM image.
//
// Owns the file names of the ROM and RAM images, the hotkey latch and the RAM image state.
// Offers Help, SetCalc, LoadMEM, LoadROM, LoadRAM, SaveRAM, TICalcExit and the core's
// Z80_Interrupt, Z80_Patch, Z80_Reti, Z80_Retn (declared in core/z80.h).
// Calls the core, the hardware, the display, the monitor and the host.
#pragma once

#include <cstdint>

#include "display/display.h"

extern char ROMfilename[NAME_BYTES];
extern char SAVfilename[NAME_BYTES];
extern uint8_t InitRAM;  // 1 while loads must cold-start (no image file was found)
extern int key_stuck;    // hotkey latch
extern int SpeedPercent; // pacing: percent of a real calculator's speed, 0 = unthrottled

[[noreturn]] void Help();
void SetCalc(int model);
void LoadMEM(const char* rom_name, const char* sav_name);
void LoadROM();

// Loads the RAM image or, when the file does not exist, cold-starts. Returns false when the
// file exists but cannot be read or has the wrong size; the machine is then left unchanged.
bool LoadRAM();
// Writes the image to a new file beside it and renames it over the old one; false when any
// step fails (the old image is then left as it was).
bool SaveRAM();

[[noreturn]] void TICalcExit(uint8_t save);

// Runs the command line and start-up up to (not including) the run loop; main then calls Z80.
void StartUp(int argc, char** argv);
