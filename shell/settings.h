// settings.h: what the window remembers between runs, in the user's settings file
// (settings.cpp): read at the start, written at the end.
// Calls the file rules of host/files.h and the speaker.
#pragma once

#include <optional>
#include <string>

// Each is left empty where the file does not say it.
struct Settings {
  std::optional<bool> keys_typed, keypad, menu_bar, sound;
  std::optional<int> scale, speed, volume;
};
// $XDG_CONFIG_HOME/zelkora/settings, else ~/.config/zelkora/settings; "" with neither set.
std::string SettingsPath();
// The file's settings: none when it is missing, and none from a damaged one, which is said on
// stderr in one line.
Settings LoadSettings();
// The settings the command line gave: for this run only, so the file keeps its own for them.
void SettingsOfThisRunOnly(const Settings& given);
// Writes the window's settings and the speed, but the command line's as the file had them
// (nothing without a window or in a scripted run); a failure is said on stderr and changes
// nothing else.
void SaveSettings();
