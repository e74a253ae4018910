// commands.h: what the hotkeys, the menus, the Alt shortcuts and the right-click menu do, in
// one table, and how each reports (commands.cpp); the way out and the monitor.
// Calls the pictures, the image files, the key recording, the settings, the title and the
// transfers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The table's commands, in its order.
// clang-format off
enum class AppCommand {
  SaveImage, SaveImageAs, ReloadImage, OpenRom, OpenImage, ColdStart,
  BmpSnapshot, PngSnapshot, GifRecording, KeyRecording,
  SendFiles, ReceiveFolder, ReceiveNext,
  Pause, Unthrottled, Sound,
  Keypad, MenuBar, FrameView, FullScreen, Help, KeysByPosition, KeysTyped,
  Paste, CopyScreen,
  Monitor, QuitSaving, QuitWithoutSaving, LeaveWithoutSaving,
  COUNT
};
// clang-format on
// Does the command now (in the service, between two periods); the exit status when it ends
// the program.
std::optional<int> RunCommand(AppCommand c);
// A menu item's command: posted to the service, or at once for the views and the dialogs.
void PostCommand(AppCommand c);
void PostSpeed(int percent);  // Emulation > Speed
bool MonitorActive();         // the monitor has the terminal

// Each reports as its hotkey does, with the same messages.
bool SaveImageNow();               // Page Up; false when the save failed
void ReloadImage();                // Page Down
void TakeSnapShot();               // Home: the BMP snapshot
void PasteText();                  // Edit > Paste: the clipboard's text typed
std::optional<int> OpenMonitor();  // End
// The way out, with the same lines in the same order whoever asks: the key recording's end,
// then whether the image was saved.
// F11, Alt+Q, the window's close button, a signal: leaves once the image is saved. A save that
// fails is said and the calculator runs on, but a signal ends the program all the same (status
// 1): whoever sent it may have no window, and so no F12, to end it otherwise.
std::optional<int> QuitSaving();
int QuitWithoutSaving();  // F12 (the command LeaveWithoutSaving; the menu's asks first)
// The display went away under the window (the X server ended): the recordings are finished,
// the image saved as at a signal, and the program ends here with TICalcExit's status.
[[noreturn]] void DisplayLost();

// Leaves the graphics screen and, with saving, writes the RAM image; then says whether the
// image was saved. Returns the exit status: 0, or 1 when the image was to be saved and could
// not be.
int TICalcExit(uint8_t save);

// The monitor at a stop of the debugger's run, in the terminal.
std::optional<int> MonitorAtStop();
// The display memory as it is at a stop, the blur settled, in the window.
void ShowStoppedPicture();

// A menu item's work, done in the service between two periods; the exit status when it ends
// the program.
void PostMenuCommand(std::function<std::optional<int>()> command);
std::optional<int> RunMenuCommands();
