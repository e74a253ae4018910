// startup.h: the command line up to a running machine (startup.cpp).
// Calls the menus, the debugger's panes, the commands, a script, the settings, the title, the
// transfers and the image files.
#pragma once

#include <cstdint>
#include <optional>

// The command line, the model and its files, the window: everything up to the first period.
// Returns the exit status when the program ends here (the usage text, invalid parameters, a
// file that cannot be loaded).
std::optional<int> StartUp(int argc, char** argv);
// The value of -link: a mode letter and its digit (K needs none), nothing after them; false
// refuses it. Sets LINK (and the port address of P and S) as SetLink does.
bool SetLinkValue(const char* value);

int Help();  // prints the banner and the usage text; returns 0
bool LoadMEM(const char* rom_name, const char* sav_name);  // false: "Error loading" printed
