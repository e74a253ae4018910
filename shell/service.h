// service.h: the work between two periods, and while none runs (service.cpp): the window's
// events, the hotkeys, the redraw, the pacing.
// Calls the debugger's panes, the commands, the pictures, a script, the title and the
// transfers.
#pragma once

#include <optional>

// The work between the end of a period and the interrupt step; the exit status when the
// program is to end.
std::optional<int> PeriodicService();
// The service while no period runs (paused, or stopped in the panes): the window, the menus
// and the hotkeys, 60 times a second.
std::optional<int> StandingService();

// The window's key events and clicks into the held keys; Pause and Num Lock do their commands;
// its close button asks to quit.
void PumpWindow();
// Print Screen writes PNG snapshots of the LCD, Scroll Lock starts or stops a GIF recording:
// each once per press, into the directory of the BMP snapshot.
void PictureHotkeys();
