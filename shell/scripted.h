// scripted.h: a scripted run and the key recording (scripted.cpp).
// Calls the image files, the title and the transfers.
#pragma once

#include <optional>

// Reads the script (- for standard input) and makes the run a scripted one: no window, no
// pacing, no save but the script's. The exit status, after the messages, when the script
// cannot be read or has mistakes.
std::optional<int> LoadScript(const char* name);
// Before the first period: the script's commands up to its first wait (nothing without one).
std::optional<int> StartScript();
// A scripted run's service: the screen's refresh, then the script's commands that are due;
// SIGINT and SIGTERM end the run without saving.
std::optional<int> ScriptedService();
// In the window's service after the screen's refresh: a press of Caps Lock (service.cpp) or
// StartStopKeyRecording starts or stops a recording, which notes the period's key changes.
void RecordingService();
void StartStopKeyRecording();  // Caps Lock
// Ends the recording under way, if any, and says where it is; `why` when something other
// than Caps Lock ended it.
void StopRecording(const char* why);
