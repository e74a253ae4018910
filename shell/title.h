// title.h: the window's title, its one owner (title.cpp): the message, a failure, a notice,
// the recordings, the speed, the pause.
// Calls the window's set_title and the clock.
#pragma once

#include <string>

// The window's title: "Zelkora TI-83 - help: Pause key", or with <what> in place of the help
// key when the emulator has something to tell (a failed save, the monitor at work); the RAM
// image's name after the model when it is not image.NN.
void ShowTitle(const char* what);
// What an action did ("saved image.83"), in the title for a few seconds in place of the help
// key (a message, such as a failure, stays in front of it). ExpireNotice, called as the
// program runs, takes it away.
void ShowNotice(const std::string& what);
void ExpireNotice();
// The title again with the message it has, after the speed, the pause or a recording changed.
void ShowTitleAgain();
// A failure of a save, a reload or a BMP snapshot in the title (nullptr: none); ClearFailure
// takes it away, after the next of them that succeeds.
void ShowFailure(const char* what);
void ClearFailure();
// Whether the title's message is `message`; ForgetTitleMessage: it is no longer, without a
// new title.
bool TitleSays(const char* message);
void ForgetTitleMessage(const char* message);
// What the title is told of the recordings and the pace as they change: the key recording's
// text ("" none), the GIF recording's file ("" none), the speed measured over the last second.
void TitleKeyRecording(const std::string& text);
void TitleGifRecording(const std::string& path);
void TitleMeasuredSpeed(double speed);
// What the title says of the pace: "" at 100 %, "speed 200%", "unthrottled 41.3x" (measured
// over the last second), "paused".
std::string SpeedTitle();
// Tab held runs the calculator unthrottled, where Tab presses no calculator key.
bool TurboHeld();
// The title ShowTitle sets: the model, <what> or the help key, and a recording while one runs.
std::string WindowTitle(const char* what);
// The title's text while a key recording runs; nullptr when none does.
const char* RecordingTitle();
