// key_map.h: the user's key map file beside the settings (key_map.cpp), read into the window
// at the start of a run in one.
// Calls the settings' path, and the window's key map (host/window.h).
#pragma once

#include <string>

// $XDG_CONFIG_HOME/zelkora/keys, else ~/.config/zelkora/keys; "" with neither set.
std::string KeyMapPath();
// The map read from it into the window, each line that maps nothing said once on stderr;
// nothing without a window or a file.
void LoadKeyMap();
