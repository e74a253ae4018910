// debugging.cpp: the debugger's panes in the window beside the calculator, and where a stop of
// the debugger's run goes.
//
//   Alt+D   the panes: shown, the calculator stops; hidden, it runs on
//   Alt+C   continue, or stop the running calculator    Alt+I  step       Alt+N  step over
//   Alt+F   step out       Alt+U  run to the cursor     Alt+J  go to an address or symbol
//
// The panes (debugger/panes.h) are drawn in the window's side area in every ImGui frame; while
// the calculator runs they follow it live. A stop goes to the face that let the calculator run:
// the panes for their own buttons and keys, the terminal monitor for its commands, so the user
// meets it where the command was given. Stopped in the panes, no period runs: the main loop
// serves the window, its menus and the hotkeys as while paused, and the calculator's keys wait.
#include "shell/debugging.h"

#include <optional>

#include "debugger/debugger.h"
#include "debugger/panes.h"
#include "host/imgui_layer.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "shell/commands.h"
#include "shell/pictures.h"
#include "shell/scripted.h"
#include "shell/session.h"
#include "shell/title.h"

namespace {

constexpr int SETTLE_FRAMES = 4;
constexpr uint64_t FOLLOW_NS = 100'000'000;
uint64_t followed_ns;

debugger::Panes panes;
bool shown;                                                   // the side area has the panes
bool stopped;                                                 // the calculator stands still in them
debugger::PanesCommand asked = debugger::PanesCommand::NONE;  // in the last frame, while stopped

void draw(const Rect& area);

void show(bool on) {
  if (!session.window || on == shown) return;
  shown = on;
  session.window->set_side_area(on ? static_cast<int>(debugger::PANES_WIDTH) : 0,
                                on ? draw : nullptr, static_cast<int>(debugger::PANES_MIN_HEIGHT));
}

// Hidden while stopped: the calculator runs on, and a later stop of the runs the panes asked
// for brings them back.
void hide_and_run() {
  debugger::Debugger& d = debugger::the_debugger();
  if (stopped) {
    d.resume();
    d.left_stop(panes.face());
    asked = debugger::PanesCommand::RUN;
  }
  show(false);
}

// The panes' frame; what they ask for while the calculator runs is done in the next service.
void draw(const Rect& area) {
  const auto rect = debugger::PanesRect{static_cast<float>(area.x), static_cast<float>(area.y),
                                        static_cast<float>(area.w), static_cast<float>(area.h)};
  const debugger::PanesCommand c = panes.draw(rect, stopped, ImguiMonoFont());
  if (c == debugger::PanesCommand::NONE) return;
  if (stopped) {
    asked = c;
  } else if (c == debugger::PanesCommand::STOP) {
    PostMenuCommand(StopInPanes);
  } else if (c == debugger::PanesCommand::CLOSE) {
    PostMenuCommand([] {
      show(false);
      return std::optional<int>{};
    });
  }
}

// The calculator standing still in the panes, until they (or the monitor, or a menu) let it
// run, or the program ends: the main loop serves the window while PanesHoldStop says so.
unsigned long lets_at_stop;  // the debugger's count of runs let go when it stopped
int frames_stopped;

void stop_in_panes() {
  debugger::Debugger& d = debugger::the_debugger();
  show(true);
  stopped = true;
  asked = debugger::PanesCommand::NONE;
  lets_at_stop = d.lets_go();
  ShowTitle("stopped in the debugger (Alt+C continues)");
  // A few frames for the new state (ImGui lays some things out over two), then frames only
  // on input.
  session.window->keep_drawing(true);
  frames_stopped = 0;
}

void leave_stop() {
  stopped = false;
  session.window->keep_drawing(false);
  if (asked == debugger::PanesCommand::CLOSE) hide_and_run();
  ShowTitle(nullptr);
}

// The panes' items in the Debugger menu, shown while the panes are.
MenuItem step_item(const char* label, const char* keys, char letter) {
  MenuItem item;
  item.label = label;
  item.shortcut = keys;
  item.alt_key = static_cast<char>(letter - 'A' + 'a');
  item.act = [letter] {
    const debugger::PanesCommand c = panes.shortcut(letter, stopped);
    if (c == debugger::PanesCommand::STOP) PostMenuCommand(StopInPanes);
    if (c != debugger::PanesCommand::NONE && stopped) asked = c;
  };
  item.shown = [] { return shown; };
  return item;
}

}  // namespace

bool PanesStopped() { return stopped; }

bool PanesHoldStop() {
  if (!stopped) return false;
  if (asked != debugger::PanesCommand::NONE || debugger::the_debugger().lets_go() != lets_at_stop) {
    leave_stop();
    return false;
  }
  if (frames_stopped++ == SETTLE_FRAMES) session.window->keep_drawing(false);
  return true;
}

// Running, the panes follow the calculator ten times a second: a frame of the software
// renderer for the whole side area each time is what they cost, and sixty would be most of
// a core.
void FollowPanes() {
  if (!shown || stopped) return;
  const uint64_t now = host_now_ns();
  if (now - followed_ns < FOLLOW_NS) return;
  followed_ns = now;
  session.window->keep_drawing(false);  // one frame at the next picture
}

std::optional<int> StopInPanes() {
  if (!session.window) return OpenMonitor();
  StopRecording("the debugger stopped the calculator");
  panes.stopped_here();
  ShowPicture();  // the picture there is, also before the first period
  stop_in_panes();
  return std::nullopt;
}

std::optional<int> AtDebuggerStop() {
  if (!session.window || debugger::the_debugger().face() != panes.face()) return MonitorAtStop();
  ShowStoppedPicture();
  StopRecording("the debugger stopped the calculator");
  stop_in_panes();
  return std::nullopt;
}

void InstallDebuggerMenu() {
  if (!session.window) return;
  MenuItem toggle;
  toggle.label = "Debugger panes";
  toggle.shortcut = "Alt+D";
  toggle.alt_key = 'd';
  toggle.act = [] { shown ? hide_and_run() : PostMenuCommand(StopInPanes); };
  toggle.checked = [] { return shown; };
  session.window->add_menu_item("Debugger", toggle);
  MenuItem go = step_item("Continue", "Alt+C", 'C');
  go.label = "Continue or stop";
  session.window->add_menu_item("Debugger", go);
  session.window->add_menu_item("Debugger", step_item("Step", "Alt+I", 'I'));
  session.window->add_menu_item("Debugger", step_item("Step over", "Alt+N", 'N'));
  session.window->add_menu_item("Debugger", step_item("Step out", "Alt+F", 'F'));
  session.window->add_menu_item("Debugger", step_item("Run to the cursor", "Alt+U", 'U'));
  session.window->add_menu_item("Debugger", step_item("Go to...", "Alt+J", 'J'));
}
