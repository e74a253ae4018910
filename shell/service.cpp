// service.cpp: the periodic service between two interrupt periods, the service while no
// period runs, the hotkeys, and the pacing that holds the calculator to its speed.
//
//   End        monitor (every period it is held)
//   F11        save the RAM image and leave; F12 leave without saving (F11 wins)
//   Page Up    save the RAM image       } once per press: only the first period that sees
//   Page Down  reload the RAM image     } any key after a whole-keyboard release acts
//   Home       snapshot bitmap          }
//   Caps Lock  start or stop recording the keys as a script (scripted.cpp), between two
//              periods only; the monitor, a reload and the way out end a recording too
//   Print Screen, Scroll Lock: PNG snapshots and GIF recordings (pictures.cpp)
//   Pause      the help overlay    } as the key goes down, also while no period runs: the
//   Num Lock   the keypad          } window's own views
//   Tab        held: unthrottled (where Tab presses no calculator key: the TI-82/83)
// The hotkeys, the menus and Alt shortcuts (menu.cpp) do the same commands of one table
// (commands.cpp), the way out included; the menus at once and whatever else is held. File
// transfers (transfers.cpp) are started and followed at the end of each service. The window's
// close button, SIGINT, SIGTERM and SIGHUP leave as F11 does. A save that fails is reported; after F11 or the close button the calculator runs on,
// so its state is never lost on the way out, while a signal ends the program with status 1.
#include "shell/service.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "display/display.h"
#include "host/speaker.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/commands.h"
#include "shell/debugging.h"
#include "shell/pictures.h"
#include "shell/scripted.h"
#include "shell/session.h"
#include "shell/title.h"
#include "shell/transfers.h"

// --- pacing ------------------------------------------------------------------------------------------
// A real calculator runs a 6 MHz Z80: one 50,000 T-state period every 1/120 s. Period n ends
// at the absolute deadline epoch + n/120 s (scaled by 100/SpeedPercent), so sleeping never
// drifts. A host that falls more than a few periods behind (a slow machine, the monitor, a
// busy disk) starts counting afresh rather than racing to catch up; so does a change of speed.
constexpr uint64_t NS_PER_100_S = 100'000'000'000ull;  // 120 * SpeedPercent periods
constexpr uint64_t BEHIND_PERIODS = 4;
static uint64_t pace_epoch_ns, pace_periods;
static int pace_percent;

static uint64_t pace_deadline(uint64_t n) {
  return pace_epoch_ns + n * NS_PER_100_S / (120 * static_cast<uint64_t>(pace_percent));
}

static void pace() {
  speaker_pace(TurboHeld() ? 0 : std::max(SpeedPercent, 0));
  if (SpeedPercent <= 0 || TurboHeld()) return;
  const uint64_t now = host_now_ns();
  if (pace_percent != SpeedPercent || now > pace_deadline(pace_periods + 1 + BEHIND_PERIODS)) {
    pace_percent = SpeedPercent;
    pace_epoch_ns = now;
    pace_periods = 0;
  }
  const uint64_t deadline = pace_deadline(++pace_periods);
  // Every 100 s the deadline is a whole number of nanoseconds again: move the epoch there, so
  // the product above never grows large.
  if (pace_periods == 120 * static_cast<uint64_t>(pace_percent)) {
    pace_epoch_ns = deadline;
    pace_periods = 0;
  }
  if (deadline > now) host_sleep_until(deadline);
}

// --- the speed in the title ----------------------------------------------------------------------
// Unthrottled, the title shows how many times a real calculator's speed the calculator ran
// over the last second; at another pace, the percent it is held to.
constexpr uint64_t SPEED_WINDOW_NS = 1'000'000'000;
static uint64_t speed_since_ns, speed_periods;
static std::string speed_shown;

// Counts the period; once a second the measured speed, and the title when what it says of the
// speed changed.
static void follow_speed(bool ran) {
  const uint64_t now = host_now_ns();
  if (ran) ++speed_periods;
  if (speed_since_ns == 0 || now < speed_since_ns) speed_since_ns = now;
  if (now - speed_since_ns >= SPEED_WINDOW_NS) {
    TitleMeasuredSpeed(static_cast<double>(speed_periods) * 1e9 / 120.0 /
                       static_cast<double>(now - speed_since_ns));
    speed_periods = 0;
    speed_since_ns = now;
  }
  if (!session.window) return;
  ExpireNotice();
  const std::string t = SpeedTitle();
  if (t != speed_shown) {
    speed_shown = t;
    ShowTitleAgain();
  }
}

// --- the window ----------------------------------------------------------------------------------
// Pause and Num Lock show or hide the help overlay and the keypad as the key goes down, also
// while the calculator stands still (the views are the window's own).
namespace {
struct ViewKey {
  int code;
  AppCommand command;
};
constexpr ViewKey VIEW_KEYS[] = {{KEY_PAUSE, AppCommand::Help}, {KEY_NUMLOCK, AppCommand::Keypad}};
}  // namespace

// The window's key events go through the key queue into the calculator's held keys (while
// the calculator is paused its keys are not taken); its close button asks to quit; a file
// dropped on it is sent as -send sends it.
void PumpWindow() {
  if (!session.window) return;
  bool close = false;
  session.window->pump(
      [](int code, bool down) {
        const bool still = CalculatorPaused || PanesStopped();
        if (!(down && still && KeyQueue::queued(code))) session.keys.push(code, down);
        for (const ViewKey& key : VIEW_KEYS) {
          if (down && code == key.code) RunCommand(key.command);
        }
      },
      &close);
  if (close) host_request_quit();
  for (const std::string& file : session.window->dropped_files()) SendFile(file);
}

// Print Screen, Scroll Lock and Caps Lock: each its command once per press, whatever else is
// held; F11 (or a request to quit) tries a failed save again only on a fresh press.
namespace {

// A press: the first service that sees `down` after one that did not.
bool pressed(bool down, bool& was_down) {
  const bool was = std::exchange(was_down, down);
  return down && !was;
}

struct PressedKey {
  int code;
  AppCommand command;
  bool was_down;
};

PressedKey picture_keys[] = {{KEY_SYSRQ, AppCommand::PngSnapshot, false},
                             {KEY_SCROLLLOCK, AppCommand::GifRecording, false}};
// Seen between two periods only: a tap while paused starts no recording.
PressedKey recording_key{KEY_CAPSLOCK, AppCommand::KeyRecording, false};
bool leave_was_asked;

void run_on_press(PressedKey& key) {
  if (pressed(kb_key[key.code] != 0, key.was_down)) RunCommand(key.command);
}

}  // namespace

void PictureHotkeys() {
  for (PressedKey& key : picture_keys) run_on_press(key);
}

// --- the service ---------------------------------------------------------------------------------------
// The hotkeys that act on the emulator: the monitor, the way out, and the latched ones.
static std::optional<int> hotkeys() {
  if (kb_key[KEY_END]) {
    if (std::optional<int> ended = RunCommand(AppCommand::Monitor)) return ended;
  }
  // F11 or a request to quit (the close button, a signal), else F12. A failed save is tried
  // again on a fresh press or a new request, not in every period the key stays down; a
  // signal's at once.
  const bool leave_asked = kb_key[KEY_F11] || host_quit_requested();
  if (pressed(leave_asked, leave_was_asked) || host_quit_by_signal()) {
    if (std::optional<int> ended = RunCommand(AppCommand::QuitSaving)) return ended;
  } else if (leave_asked) {
    host_clear_quit();
  } else if (kb_key[KEY_F12]) {
    return RunCommand(AppCommand::LeaveWithoutSaving);
  }

  if (key_stuck == 0 && kb_keys_pressed > 0) {
    key_stuck = 1;
    // Both at once: save, then load back what was just saved; never the older file over a
    // state that could not be saved.
    const bool saved = kb_key[KEY_PAGEUP] ? SaveImageNow() : true;
    if (kb_key[KEY_PAGEDOWN] && saved) RunCommand(AppCommand::ReloadImage);
    if (kb_key[KEY_HOME]) RunCommand(AppCommand::BmpSnapshot);
  }
  if (kb_keys_pressed == 0) key_stuck = 0;
  PictureHotkeys();
  return RunMenuCommands();
}

std::optional<int> PeriodicService() {
  if (session.script) return ScriptedService();
  session.keys.period();
  PumpWindow();
  if (std::optional<int> ended = hotkeys()) return ended;
  run_on_press(recording_key);

  DrawScreen();
  RecordingService();
  FollowPanes();
  ShowPicture();
  TransferService();
  follow_speed(true);
  pace();
  return std::nullopt;
}

// --- pausing -------------------------------------------------------------------------------------
// While paused (or stopped in the debugger's panes) no period runs: the window, its menus and
// the hotkeys go on, 60 times a second, and calculator keys are not taken.
constexpr uint64_t PAUSED_NS = 1'000'000'000 / 60;

std::optional<int> StandingService() {
  PumpWindow();
  if (std::optional<int> ended = hotkeys()) return ended;
  if (session.window) session.window->refresh();
  follow_speed(false);
  host_sleep_until(host_now_ns() + PAUSED_NS);
  return std::nullopt;
}
