// service.cpp: the main loop, the periodic service between two interrupt periods, the
// hotkeys, the way out, pausing, and the pacing that holds the calculator to its speed.
//
//   End        monitor (every period it is held)
//   F11        save the RAM image and leave; F12 leave without saving (F11 wins)
//   Page Up    save the RAM image       } once per press: only the first period that sees
//   Page Down  reload the RAM image     } any key after a whole-keyboard release acts
//   Home       snapshot bitmap          }
//   Caps Lock  start or stop recording the keys as a script (scripted.cpp); the monitor, a
//              reload and the way out end a recording too
//   Print Screen, Scroll Lock: PNG snapshots and GIF recordings (pictures.cpp)
//   Tab        held: unthrottled (where Tab presses no calculator key: the TI-82/83)
// The menus and Alt shortcuts (menu.cpp) do the same through the functions below, at once
// and whatever else is held. File transfers (transfers.cpp) are started and followed at the
// end of each service. The window's close button, SIGINT, SIGTERM and SIGHUP leave as F11
// does. A save that fails is reported; after F11 or the close button the calculator runs on,
// so its state is never lost on the way out, while a signal ends the program with status 1.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>

#include "core/z80.h"
#include "debugger/debugger.h"
#include "debugger/monitor.h"
#include "display/display.h"
#include "host/speaker.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/zelkora.h"

int key_stuck;

// --- reports ---------------------------------------------------------------------------------------
static bool title_shows_failure;

void ShowTitle(const char* what) {
  if (!session.window) return;
  if (!what) what = RecordingTitle();
  session.window->set_title(WindowTitle(what));
}

static void say_in_title(const char* what) {
  ShowTitle(what);
  title_shows_failure = what != nullptr;
}

// SaveRAM, and on failure a line on the console and in the title.
static bool save_image() {
  if (SaveRAM()) {
    if (title_shows_failure) say_in_title(nullptr);
    return true;
  }
  std::fprintf(stderr, "Could not save the RAM image to %s: %s\n", SAVfilename, FileFailure.c_str());
  say_in_title("RAM image NOT saved (see the terminal)");
  return false;
}

// ReloadRAM; an image that has gone, is unreadable or of the wrong size leaves the machine as
// it was.
static void load_image() {
  if (ReloadRAM()) {
    if (title_shows_failure) say_in_title(nullptr);
    return;
  }
  if (errno == ENOENT) {
    std::fprintf(stderr, "No RAM image to reload: %s does not exist; the calculator runs on unchanged\n",
                 SAVfilename);
    say_in_title("no RAM image to reload");
    return;
  }
  std::fprintf(stderr, "Could not load the RAM image %s: %s; the calculator runs on unchanged\n",
               SAVfilename, FileFailure.c_str());
  say_in_title("RAM image NOT loaded (see the terminal)");
}

static void snapshot() {
  if (SnapShot()) {
    if (title_shows_failure) say_in_title(nullptr);
    return;
  }
  std::fprintf(stderr, "Could not write the snapshot to %s: %s\n", BMPfilename, FileFailure.c_str());
  say_in_title("snapshot NOT written (see the terminal)");
}

// --- what the hotkeys, the menus and the Alt shortcuts do ----------------------------------------
void SaveImageNow() { save_image(); }

void ReloadImage() {
  StopRecording("the RAM image was reloaded");
  load_image();
}

void TakeSnapShot() { snapshot(); }

// --- the way out -------------------------------------------------------------------------------------
static int leave(bool saved) {
  SetVideoMode(MODE_TEXT);
  if (saved) {
    std::printf("RAM image saved to: %s\n", SAVfilename);
  } else {
    std::printf("RAM image not saved\n");
  }
  return 0;
}

// A failed save ends with status 1 and says so (save_image did), never with the claim that the
// image was saved.
static int leave_unsaved() {
  SetVideoMode(MODE_TEXT);
  return 1;
}

int TICalcExit(uint8_t save) {
  if (save && !save_image()) return leave_unsaved();
  return leave(save != 0);
}

// F11 or a request to quit: leave once the image is safe. A failed save is tried again only
// on a fresh press or a new request, not in every period the key stays down. A signal ends
// the program even when its save fails (said so, with status 1): whoever sent it may have no
// window, and so no F12, to end it otherwise.
static bool exit_save_failed;

static std::optional<int> exit_hotkeys() {
  if (kb_key[KEY_F11] || host_quit_requested()) {
    const bool signalled = host_quit_by_signal();
    host_clear_quit();
    if (signalled || !exit_save_failed) {
      if (save_image()) return leave(true);
      exit_save_failed = true;
      if (signalled) return leave_unsaved();
    }
    return std::nullopt;
  }
  exit_save_failed = false;
  if (kb_key[KEY_F12]) return leave(false);
  return std::nullopt;
}

std::optional<int> QuitSaving() {
  if (!save_image()) return std::nullopt;
  StopRecording(nullptr);
  return leave(true);
}

void DisplayLost() {
  std::fprintf(stderr, "zelkora: the display went away: saving the calculator and ending\n");
  // The window cannot be destroyed without the display: it is let go, and every front end
  // that looks for it from here on finds none.
  (void)session.window.release();
  StopRecording("the display went away");
  FinishGif();
  const int status = save_image() ? leave(true) : leave_unsaved();
  UnlockRAM();
  std::fflush(nullptr);
  _exit(status);
}

int QuitWithoutSaving() {
  StopRecording(nullptr);
  return leave(false);
}

// --- the monitor ------------------------------------------------------------------------------------
// The keyboard goes to the terminal while the monitor runs, and comes back with no key held.
static void release_keys() {
  session.keys.clear();
  keypad_release_all();
  if (session.window) session.window->release_keys();
}

static std::optional<int> monitor(std::optional<int> (*enter)(const MonitorHost&) = TICalcDebug) {
  release_keys();
  ShowTitle("monitor active (type in the terminal)");
  const std::optional<int> ended = enter(MonitorHost{SaveRAM, SAVfilename});
  if (ended) return ended;
  ShowTitle(nullptr);
  release_keys();
  return std::nullopt;
}

std::optional<int> OpenMonitor() {
  StopRecording("the monitor was opened");
  return monitor();
}

// At a stop of the debugger the window shows the display memory as it is now: refreshed until
// the blur has settled, so a step's change is seen whole. The window shows at most 60
// pictures a second, so the stop waits until one is due (a stop may come right after the
// period's picture).
constexpr int SETTLE_REFRESHES = 64;                           // the blur settles within 41
constexpr uint64_t PICTURE_NS = 1'000'000'000 / 60 + 1'000'000;  // the window's rate, and a margin

void ShowStoppedPicture() {
  static uint8_t last[SCREEN_BYTES];
  for (int i = 0; i < SETTLE_REFRESHES; ++i) {
    std::memcpy(last, video_frame, sizeof last);
    DrawScreen();
    if (std::memcmp(last, video_frame, sizeof last) == 0) break;
  }
  if (session.window) host_sleep_until(host_now_ns() + PICTURE_NS);
  ShowPicture();
}

std::optional<int> MonitorAtStop() {
  ShowStoppedPicture();
  StopRecording("the monitor was opened");
  return monitor(TICalcDebugAtStop);
}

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

// Tab held runs the calculator unthrottled, where Tab presses no calculator key.
static bool turbo_held() { return kb_key[KEY_TAB] && !KeyQueue::queued(KEY_TAB); }

static void pace() {
  speaker_pace(turbo_held() ? 0 : std::max(SpeedPercent, 0));
  if (SpeedPercent <= 0 || turbo_held()) return;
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
static double measured_speed;  // real calculators, over the last whole second; 0 before one
static std::string speed_shown;

std::string SpeedTitle() {
  if (CalculatorPaused) return "paused";
  if (SpeedPercent <= 0 || turbo_held()) {
    char buf[48];
    std::snprintf(buf, sizeof buf, measured_speed > 0 ? "unthrottled %.1fx" : "unthrottled",
                  measured_speed);
    return buf;
  }
  return SpeedPercent == 100 ? "" : "speed " + std::to_string(SpeedPercent) + "%";
}

// Counts the period; once a second the measured speed, and the title when what it says of the
// speed changed.
static void follow_speed(bool ran) {
  const uint64_t now = host_now_ns();
  if (ran) ++speed_periods;
  if (speed_since_ns == 0 || now < speed_since_ns) speed_since_ns = now;
  if (now - speed_since_ns >= SPEED_WINDOW_NS) {
    measured_speed = static_cast<double>(speed_periods) * 1e9 / 120.0 /
                     static_cast<double>(now - speed_since_ns);
    speed_periods = 0;
    speed_since_ns = now;
  }
  if (!session.window) return;
  const std::string t = SpeedTitle();
  if (t != speed_shown) {
    speed_shown = t;
    ShowTitleAgain();
  }
}

// --- the service ---------------------------------------------------------------------------------------
// The hotkeys that act on the emulator: the monitor, the way out, and the latched ones.
static std::optional<int> hotkeys() {
  if (kb_key[KEY_END]) {
    if (std::optional<int> ended = OpenMonitor()) return ended;
  }
  if (std::optional<int> ended = exit_hotkeys()) {
    StopRecording(nullptr);
    return ended;
  }

  if (key_stuck == 0 && kb_keys_pressed > 0) {
    key_stuck = 1;
    // Both at once: save, then load back what was just saved; never the older file over a
    // state that could not be saved.
    const bool saved = kb_key[KEY_PAGEUP] ? save_image() : true;
    if (kb_key[KEY_PAGEDOWN] && saved) ReloadImage();
    if (kb_key[KEY_HOME]) TakeSnapShot();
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
bool CalculatorPaused;
constexpr uint64_t PAUSED_NS = 1'000'000'000 / 60;

std::optional<int> StandingService() {
  PumpWindow();
  if (std::optional<int> ended = hotkeys()) return ended;
  if (session.window) session.window->refresh();
  follow_speed(false);
  host_sleep_until(host_now_ns() + PAUSED_NS);
  return std::nullopt;
}

// --- the main loop ---------------------------------------------------------------------------------------
// The core runs a period; the service does the program's work between two periods; then the
// calculator's timer interrupt is taken (or not, as the CPU decides). The program ends here only.
// While the debugger has something to check (breakpoints, a step, the trace) the period runs
// in its checked run, which may stop before the period ends and open the monitor there.
// The loop enters at the interrupt step: a RAM image is taken in the service, so a run from one
// goes on exactly where it was taken (after a reset, with interrupts off, the step does nothing).
static std::optional<int> run_period(debugger::Debugger& debug) {
  for (;;) {
    if (!debug.wants_checks()) {
      Z80_RunPeriod();
      return std::nullopt;
    }
    const debugger::Outcome run = debug.run();
    if (run.stopped) {
      if (std::optional<int> ended = AtDebuggerStop()) return ended;
    }
    if (run.period_ended) return std::nullopt;
  }
}

int RunCalculator() {
  if (std::optional<int> ended = StartScript()) return *ended;
  debugger::Debugger& debug = debugger::the_debugger();
  if (session.debugger_at_start) {
    if (std::optional<int> ended = StopInPanes()) return *ended;
  }
  for (;;) {
    debug.accept_interrupt(Z80_Interrupt());
    if (std::optional<int> ended = run_period(debug)) return *ended;
    if (std::optional<int> ended = PeriodicService()) return *ended;
    while (CalculatorPaused && !session.script) {
      if (std::optional<int> ended = StandingService()) return *ended;
    }
  }
}
