// settings.h: what the window remembers between runs, in the user's settings file
// (settings.cpp): read at the start, written at the end.
// Calls the file rules of host/files.h and the speaker.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

// Each is left empty where the file does not say it.
struct Settings {
  std::optional<bool> keys_typed, keypad, menu_bar, sound, full_screen;
  std::optional<int> scale, speed, volume, ui_size;
  std::map<int, std::string> roms;    // by model: the ROM it last ran on, an absolute path
  std::optional<std::string> folder;  // the file chooser's last folder, absolute
};
// $XDG_CONFIG_HOME/zelkora/settings, else ~/.config/zelkora/settings; "" with neither set.
std::string SettingsPath();
// A file of the user's in that folder, read whole (at most MAX_BYTES): its text, or none when it
// is missing, or when it cannot be read, which is said on stderr in one line ("zelkora: NAME
// ignored: PATH: why"). WHAT names it in the reason ("a key map").
std::optional<std::string> ReadUserFile(const std::string& path, size_t max_bytes, const char* what,
                                        const char* name);
// The file's settings: none when it is missing, and none from a damaged one, which is said on
// stderr in one line.
Settings LoadSettings();
// The settings the command line gave: for this run only, so the file keeps its own for them.
void SettingsOfThisRunOnly(const Settings& given);
// Writes the window's settings and the speed, but the command line's as the file had them
// (nothing without a window or in a scripted run); a failure is said on stderr and changes
// nothing else.
void SaveSettings();
