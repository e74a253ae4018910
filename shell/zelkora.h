// zelkora.h: the program around the calculator: start-up, the RAM image and snapshot files,
// the periodic service with its hotkeys, and the main loop.
//
// Owns the file names of the ROM and RAM images and of the snapshot, the hotkey latch, the RAM
// image state (InitRAM), the pacing, and the session: the window and the link cable.
// Offers StartUp (the command line up to a running machine), RunCalculator (the main loop,
// which alone ends the program), PeriodicService, TICalcExit, LoadMEM, LoadROM, LoadRAM,
// SaveRAM, SetBMP, SnapShot and Help.
// Calls the calculator library (core/, machine/, display/), the monitor (debugger/) and the
// platform (host/).
//
//   main: StartUp -> RunCalculator: [ Z80_RunPeriod -> PeriodicService -> accept interrupt ]
//         (the debugger's checked run in place of Z80_RunPeriod while it has something to
//         check; a stop opens the monitor, then the loop goes on with the period)
//         the service: window events -> End: monitor -> F11/F12/close -> Page Up/Down, Home
//                      -> DrawScreen -> present -> pace
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/window.h"
#include "machine/link.h"

constexpr int NAME_BYTES = 256;  // file name buffers: 255 characters and the terminator

extern char ROMfilename[NAME_BYTES];
extern char SAVfilename[NAME_BYTES];
extern char BMPfilename[NAME_BYTES];
extern uint8_t InitRAM;   // 1 while loads must cold-start (no image file was found)
extern int key_stuck;     // hotkey latch
extern int SpeedPercent;  // pacing: percent of a real calculator's speed, 0 = unthrottled

// What the program holds while it runs: the window (none when headless) and the cable at the
// far end of the link port (none: a dead link). Released when the program ends.
struct Session {
  std::unique_ptr<Window> window;
  std::unique_ptr<LinkCable> cable;
};
extern Session session;

// The command line, the model and its files, the window: everything up to the first period.
// Returns the exit status when the program ends here (the usage text, invalid parameters, a
// file that cannot be loaded).
std::optional<int> StartUp(int argc, char** argv);

// Runs the calculator until the user leaves; returns the program's exit status.
int RunCalculator();

// The work between the end of a period and the interrupt step; the exit status when the
// program is to end.
std::optional<int> PeriodicService();

// Leaves the graphics screen and, with saving, writes the RAM image; then says whether the
// image was saved. Returns the exit status: 0, or 1 when the image was to be saved and could
// not be.
int TICalcExit(uint8_t save);

int Help();  // prints the banner and the usage text; returns 0
bool LoadMEM(const char* rom_name, const char* sav_name);  // false: "Error loading" printed
bool LoadROM();

// Loads the RAM image or, when the file does not exist, cold-starts. Returns false when the
// file exists but cannot be read or has the wrong size; the machine is then left unchanged.
bool LoadRAM();
// Writes the image to a new file beside it and renames it over the old one; false when any
// step fails (the old image is then left as it was).
bool SaveRAM();

bool SetBMP(const char* name);  // false (name unchanged) when it is longer than 255 characters
void SnapShot();

// The window's title: "Zelkora TI-83", or with " - <what>" after the model when the emulator
// has something to tell (a failed save, the monitor at work).
void ShowTitle(const char* what);
