// title.cpp: the window's title, and the one place that says what it shows.
//
//   Zelkora TI-83 [<RAM image>] - <message, notice or "help: Pause key"> [- recording <gif>]
//       [- <speed or "paused">]
//
// The RAM image is named when it is not the image.NN of the folder it starts in, so two
// linked calculators tell apart. The message is what the emulator has to tell (a failure, the
// monitor at work, a stop in the debugger, a key recording under way); a notice says for a few
// seconds what an action did ("saved image.83"). A failure of a save, a reload or a BMP snapshot goes
// when the next of them succeeds, a failure of a PNG or a GIF when the same kind of picture
// next succeeds. The recordings and the pace are told to it as they change; it asks nobody.
#include "shell/title.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/system.h"
#include "host/window.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/session.h"
#include "view/help.h"

namespace {

// What the title says, kept for as long as the program runs: the recordings tell it of their
// end from their destructors too, whatever the order of the statics' destruction.
struct Said {
  std::string message;        // what the title was last asked to say
  bool failure = false;       // a failure said by ShowFailure shows
  std::string key_recording;  // the key recording's text while one runs
  std::string gif_recording;  // the GIF recording's file while one runs
  double measured_speed = 0;  // real calculators, over the last whole second; 0 before one
  std::string notice;         // what an action did, until notice_until
  uint64_t notice_until = 0;
};
Said& said() {
  static Said* const s = new Said;
  return *s;
}

// Tab held runs the calculator unthrottled, where Tab presses no calculator key.
bool turbo_held() { return kb_key[KEY_TAB] && !KeyQueue::queued(KEY_TAB); }

constexpr uint64_t NOTICE_NS = 4'000'000'000;  // long enough to read, short enough to be gone

// The RAM image's file name when it is not image.NN of the model.
std::string image_named() {
  const std::string name = std::filesystem::path(SAVfilename).filename().string();
  return name.empty() || name == "image." + std::to_string(CALC) ? "" : " " + name;
}

}  // namespace

std::string WindowTitle(const char* what) {
  said().message = what ? what : "";
  if (!what && !said().notice.empty()) what = said().notice.c_str();
  std::string title = "Zelkora TI-" + std::to_string(CALC) + image_named() + " - " +
                      (what ? what : "help: " + std::string(HELP_KEY) + " key");
  if (!said().gif_recording.empty()) title += " - recording " + said().gif_recording;
  const std::string speed = SpeedTitle();
  if (!speed.empty()) title += " - " + speed;
  return title;
}

void ShowTitle(const char* what) {
  if (!session.window) return;
  if (!what) what = RecordingTitle();
  session.window->set_title(WindowTitle(what));
}

void ShowTitleAgain() {
  const std::string message = said().message;
  ShowTitle(message.empty() ? nullptr : message.c_str());
}

void ShowFailure(const char* what) {
  ShowTitle(what);
  said().failure = what != nullptr;
}

void ShowNotice(const std::string& what) {
  said().notice = what;
  said().notice_until = host_now_ns() + NOTICE_NS;
  ShowTitleAgain();  // a failure or the monitor's message stays in front of it
}

void ExpireNotice() {
  if (said().notice.empty() || host_now_ns() < said().notice_until) return;
  said().notice.clear();
  ShowTitleAgain();
}

void ClearFailure() {
  if (said().failure) ShowFailure(nullptr);
}

bool TitleSays(const char* message) { return said().message == message; }
void ForgetTitleMessage(const char* message) {
  if (said().message == message) said().message.clear();
}

void TitleKeyRecording(const std::string& text) { said().key_recording = text; }
const char* RecordingTitle() {
  return said().key_recording.empty() ? nullptr : said().key_recording.c_str();
}
void TitleGifRecording(const std::string& path) { said().gif_recording = path; }
void TitleMeasuredSpeed(double speed) { said().measured_speed = speed; }
bool TurboHeld() { return turbo_held(); }

std::string SpeedTitle() {
  if (CalculatorPaused) return "paused";
  if (SpeedPercent <= 0 || turbo_held()) {
    char buf[48];
    std::snprintf(buf, sizeof buf, said().measured_speed > 0 ? "unthrottled %.1fx" : "unthrottled",
                  said().measured_speed);
    return buf;
  }
  return SpeedPercent == 100 ? "" : "speed " + std::to_string(SpeedPercent) + "%";
}
