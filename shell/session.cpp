// session.cpp: what the program holds while it runs, and the names of its files.
#include "shell/session.h"

#include "script/recorder.h"
#include "script/runner.h"
#include "shell/transfers.h"

char ROMfilename[NAME_BYTES];
char SAVfilename[NAME_BYTES];
char BMPfilename[NAME_BYTES] = "snapshot.bmp";
uint8_t InitRAM;
int key_stuck;
int SpeedPercent = 100;
bool CalculatorPaused;
std::string FileFailure;
Session session;
