// debugging.h: the debugger's panes in the window, and where a stop of the debugger's run goes
// (debugging.cpp).
// Calls the commands (the monitor, the posted work), the pictures, the key recording and the
// title.
#pragma once

#include <optional>

// A stop of the debugger's run, for the face that let the calculator run: the panes (while the
// window has them: the stop begins, and the App's loop serves it) or the monitor (in the
// terminal, until it lets go). The exit status when the program is to end there.
std::optional<int> AtDebuggerStop();
// The calculator stopped in the panes at the user's word (-debugger, Alt+D, their Stop),
// between two periods (the stop begins; the App's loop serves it); the monitor where there is
// no window.
std::optional<int> StopInPanes();
bool PanesStopped();  // the calculator stands still in the panes
// Before each service while stopped in the panes: true while the stop goes on; false once they
// (or the monitor, or a menu) let the calculator go, which ends the stop.
bool PanesHoldStop();
void FollowPanes();  // in the service: the panes shown while the calculator runs follow it
// Gives the window its Debugger menu: the panes (Alt+D) and their keys while they are shown.
void InstallDebuggerMenu();
