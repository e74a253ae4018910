// ramimage.h: the image files: RAM image, ROM image, snapshot (ramimage.cpp). Each failure is
// reported one way: false, why in FileFailure (session.h), errno set.
// Calls the machine and the file rules of host/files.h.
#pragma once

#include <cstdint>

bool LoadROM();
// Loads the RAM image or, when the file does not exist, cold-starts. Returns false when the
// file exists but cannot be read, is not a regular file or has the wrong size; the machine is
// then left unchanged.
bool LoadRAM();
// Page Down: LoadRAM, except that a calculator that had an image (loaded or saved since) is
// not cold-started when the file has gone: false, with errno ENOENT.
bool ReloadRAM();
// Takes the lock of the RAM image for the life of the program; false when another program
// holds it. Taking it removes what programs killed in a save left beside the image.
bool LockRAM();
// Lets the lock go before the program ends without its destructors.
void UnlockRAM();
// Writes the image to a new file beside it and renames it over the old one; false when any
// step fails (the old image is then left as it was).
bool SaveRAM();
// File > Open a RAM image: another image of the model (it must exist) is locked, loaded and
// from then on the RAM image; File > Save as: the state is saved to another image, which from
// then on is the RAM image. False (why in FileFailure) leaves everything as it was.
bool OpenRAM(const char* name);
bool SaveRAMAs(const char* name);
// File > Open a ROM: a ROM image of the model's size in place of the one loaded; false (why in
// FileFailure) leaves it. The caller cold-starts the calculator on it.
bool OpenROM(const char* name);
// A fresh calculator, as a new run without an image starts: the CPU reset, the ports at their
// power-on values, RAM erased, at the ROM's boot entry.
void ColdStartCalculator();

bool SetBMP(const char* name);  // false (name unchanged) when it is longer than 255 characters
// Writes the display to the snapshot file, replacing the old one whole; false when the name is
// not a regular file or the file cannot be written.
bool SnapShot();

// The model a RAM image name starts (work.86: 86, a.b.83: 83); 0 when it names none; and the
// model a word names (the model's argument: decimal, kept to its low 8 bits).
uint8_t model_of_image(const char* name);
uint8_t model_byte(const char* s);
