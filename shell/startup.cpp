// startup.cpp: placeholder until start-up lands.
#include <cstdio>
#include <cstdlib>

#include "core/z80.h"
#include "shell/zelkora.h"

char ROMfilename[NAME_BYTES];
char SAVfilename[NAME_BYTES];
uint8_t InitRAM;
int SpeedPercent = 100;

void Help() {
  std::printf("Zelkora v%.1f\n", 0.4);
  std::exit(0);
}
void SetCalc(int) {}
void LoadMEM(const char*, const char*) {}
void LoadROM() {}
bool LoadRAM() { return true; }
bool SaveRAM() { return true; }
void StartUp(int, char**) { Help(); }
