// commands.cpp: what the hotkeys, the menus, the Alt shortcuts and the right-click menu do,
// in one table, and how each reports.
//
// Every command of the table (Command) is done by RunCommand in the service between two
// periods, or posted there by PostCommand from a menu item (whose work must wait for the
// period's end); an item of the views (keypad, menu bar, frame, help) acts at once. A command
// reports as its hotkey does, with the same messages: a line on the terminal, and a failure in
// the title until the next success. The way out (F11, F12, a signal, a lost display) and the
// monitor (End) are here too: the monitor is a state of the run, in the terminal's own loop.
#include "shell/commands.h"

#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "debugger/debugger.h"
#include "debugger/monitor.h"
#include "display/display.h"
#include "host/speaker.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/pictures.h"
#include "shell/ramimage.h"
#include "shell/scripted.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "shell/title.h"
#include "shell/transfers.h"
#include "view/keypad_layout.h"
#include "view/typed_keys.h"

// --- reports --------------------------------------------------------------------------------
// SaveRAM, and on failure a line on the console and in the title.
static bool save_image() {
  if (SaveRAM()) {
    ClearFailure();
    return true;
  }
  std::fprintf(stderr, "Could not save the RAM image to %s: %s\n", SAVfilename,
               FileFailure.c_str());
  ShowFailure("RAM image NOT saved (see the terminal)");
  return false;
}

// ReloadRAM; an image that has gone, is unreadable or of the wrong size leaves the machine as
// it was.
static bool load_image() {
  if (ReloadRAM()) {
    ClearFailure();
    return true;
  }
  if (errno == ENOENT) {
    std::fprintf(stderr,
                 "No RAM image to reload: %s does not exist; the calculator runs on unchanged\n",
                 SAVfilename);
    ShowFailure("no RAM image to reload");
    return false;
  }
  std::fprintf(stderr, "Could not load the RAM image %s: %s; the calculator runs on unchanged\n",
               SAVfilename, FileFailure.c_str());
  ShowFailure("RAM image NOT loaded (see the terminal)");
  return false;
}

static bool snapshot() {
  if (SnapShot()) {
    ClearFailure();
    return true;
  }
  std::fprintf(stderr, "Could not write the snapshot to %s: %s\n", BMPfilename,
               FileFailure.c_str());
  ShowFailure("snapshot NOT written (see the terminal)");
  return false;
}

// --- what the hotkeys, the menus and the Alt shortcuts do ----------------------------------------
// The file's name as the title gives it: the folder is in the terminal's line.
static std::string base_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool SaveImageNow() {
  if (!save_image()) return false;
  ShowNotice("saved " + base_name(SAVfilename));
  return true;
}

void ReloadImage() {
  StopRecording("the RAM image was reloaded");
  if (load_image()) ShowNotice("reloaded " + base_name(SAVfilename));
}

void TakeSnapShot() {
  if (snapshot()) ShowNotice("snapshot in " + base_name(BMPfilename));
}

// The clipboard's text typed through the key queue, as the keys that type each character (a
// line's end is ENTER); characters the model has no key for are left out and named in the
// title. A text longer than any the calculator could take is cut. The queue types some 20
// characters a second: Paste again while a paste is being typed stops it.
constexpr size_t MAX_PASTED_BYTES = 16 * 1024;
static bool pasting;  // the keys of a paste wait in the queue

void PasteText() {
  if (pasting && !session.keys.empty()) {
    pasting = false;
    session.keys.clear();
    keypad_release_all();
    ShowNotice("paste stopped");
    return;
  }
  // A calculator that stands still takes no keys, typed or pasted.
  if (CalculatorPaused) {
    ShowNotice("nothing pasted: the calculator is paused");
    return;
  }
  std::string text = session.window->clipboard_text();
  if (text.empty()) {
    ShowNotice("nothing to paste: the clipboard holds no text");
    return;
  }
  const bool cut = text.size() > MAX_PASTED_BYTES;
  if (cut) {
    // At a character's start, not inside its bytes.
    size_t end = MAX_PASTED_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  }
  const PastedKeys pasted = keys_of_paste(*keypad_layout(CALC), text);
  for (const TypedKeys& t : pasted.keys) {
    for (int i = 0; i < t.count; ++i) {
      const CalcKey* k = find_calc_key(CALC, t.keys[static_cast<size_t>(i)]);
      if (const int code = k ? pc_key_of(CALC, *k) : 0) {
        session.keys.push(code, true);
        session.keys.push(code, false);
      }
    }
  }
  pasting = true;
  std::string said = "pasted " + std::to_string(pasted.typed) + " character" +
                     (pasted.typed == 1 ? "" : "s") + (cut ? " (the first 16 KB)" : "");
  if (!pasted.skipped.empty())
    said += "; no TI-" + std::to_string(CALC) + " key for: " + pasted.skipped;
  ShowNotice(said);
}

// --- the way out -------------------------------------------------------------------------------------
static int leave(bool saved) {
  SaveSettings();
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
  SaveSettings();
  SetVideoMode(MODE_TEXT);
  return 1;
}

int TICalcExit(uint8_t save) {
  if (save && !save_image()) return leave_unsaved();
  return leave(save != 0);
}

std::optional<int> QuitSaving() {
  const bool signalled = host_quit_by_signal();
  host_clear_quit();  // asked and answered: a failed save waits for the next request
  const bool saved = save_image();
  if (!saved && !signalled) return std::nullopt;
  StopRecording(nullptr);
  return saved ? leave(true) : leave_unsaved();
}

void DisplayLost() {
  std::fprintf(stderr, "zelkora: the display went away: saving the calculator and ending\n");
  // The window cannot be destroyed without the display: it is let go, and every front end
  // that looks for it from here on finds none.
  (void)session.window.release();
  StopRecording("the display went away");
  FinishGif();
  const std::optional<int> left = RunCommand(AppCommand::QuitSaving);
  const int status = left ? *left : leave_unsaved();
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

static bool monitor_active;

bool MonitorActive() { return monitor_active; }

static std::optional<int> monitor(std::optional<int> (*enter)(const MonitorHost&) = TICalcDebug) {
  release_keys();
  ShowTitle("monitor active (type in the terminal)");
  monitor_active = true;
  const std::optional<int> ended = enter(MonitorHost{SaveRAM, SAVfilename});
  monitor_active = false;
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
constexpr int SETTLE_REFRESHES = 64;                             // the blur settles within 41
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

// --- the menus' dialogs ------------------------------------------------------------------------
namespace {

std::vector<std::function<std::optional<int>()>> posted;

void post(std::function<void()> work) {
  PostMenuCommand([work = std::move(work)] {
    work();
    return std::optional<int>{};
  });
}

std::string dir_of(const char* path) {
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  return dir.empty() ? "" : dir.string() + "/";
}

void say_failed(const std::string& what, const char* name, const char* title) {
  std::fprintf(stderr, "Could not %s %s: %s; the calculator runs on unchanged\n", what.c_str(),
               name, FileFailure.c_str());
  ShowTitle(title);
}

// A line on the terminal when a menu's work is done, and the title as it was.
void say_done(const std::string& line, const std::string& notice) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  ShowTitle(nullptr);
  ShowNotice(notice);
}

// The state the calculator would lose, saved first where the user asks; then `then`, posted.
void unless_cancelled(const std::string& question, const std::string& go,
                      std::function<void()> then) {
  std::string go_up = go;
  go_up[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(go_up[0])));
  session.window->ask(question + "\n\nSave " + std::string(SAVfilename) + " first?",
                      {"Save and " + go, go_up + " without saving", "Cancel"}, [then](int answer) {
                        if (answer < 0 || answer == 2) return;
                        post([answer, then] {
                          if (answer == 0 && !SaveRAM()) {
                            say_failed("save the RAM image to", SAVfilename,
                                       "RAM image NOT saved (see the terminal)");
                            return;
                          }
                          then();
                        });
                      });
}

// The first path chosen, given to `then`; nothing when the user cancelled.
void choose_one(Window::Choose kind, const std::string& title, const std::string& start,
                std::function<void(const std::string&)> then) {
  session.window->choose_file(kind, title, start, [then](std::vector<std::string> paths) {
    if (!paths.empty()) then(paths[0]);
  });
}

void cold_start_now(const char* why) {
  StopRecording(why);
  session.keys.clear();
  keypad_release_all();
  ColdStartCalculator();
}

// --- File --------------------------------------------------------------------------------------
std::string model() { return "TI-" + std::to_string(CALC); }

void start_on_rom(const std::string& rom) {
  if (!OpenROM(rom.c_str())) {
    say_failed("load the ROM image", rom.c_str(), "ROM image NOT loaded (see the terminal)");
    return;
  }
  cold_start_now("another ROM image was opened");
  say_done("ROM image " + rom + " loaded: the calculator starts afresh",
           "started on " + base_name(rom));
}

void open_rom() {
  choose_one(Window::Choose::Open, "Open a " + model() + " ROM image", dir_of(ROMfilename),
             [](const std::string& rom) {
               unless_cancelled("Start the calculator afresh on " + rom + "? Its RAM is erased.",
                                "start", [rom] { start_on_rom(rom); });
             });
}

void open_image_now(const std::string& image) {
  StopRecording("another RAM image was opened");
  if (!OpenRAM(image.c_str())) {
    say_failed("load the RAM image", image.c_str(), "RAM image NOT loaded (see the terminal)");
    return;
  }
  say_done("RAM image " + std::string(SAVfilename) + " loaded", "opened " + base_name(SAVfilename));
}

void open_image() {
  choose_one(Window::Choose::Open, "Open a " + model() + " RAM image", dir_of(SAVfilename),
             [](const std::string& image) {
               unless_cancelled("Open " + image + " in place of " + SAVfilename + "?", "open",
                                [image] { open_image_now(image); });
             });
}

// A name gets the model's suffix unless it has it, so that `zelkora NAME` starts it again: one
// that would start another model (x.86 for a TI-83's image) or none (notes.txt) is completed
// too (x.86.83).
std::string with_model_suffix(std::string name) {
  if (model_of_image(name.c_str()) != CALC) name += "." + std::to_string(CALC);
  return name;
}

void save_as_now(const std::string& name) {
  if (!SaveRAMAs(name.c_str())) {
    say_failed("save the RAM image to", name.c_str(), "RAM image NOT saved (see the terminal)");
    return;
  }
  say_done("RAM image saved to: " + std::string(SAVfilename), "saved " + base_name(SAVfilename));
}

void save_as() {
  choose_one(Window::Choose::Save, "Save the RAM image as", SAVfilename,
             [](const std::string& path) {
               post([name = with_model_suffix(path)] { save_as_now(name); });
             });
}

void send_files() {
  // No file is current: the chooser opens where it last chose from, else in the current folder.
  session.window->choose_file(Window::Choose::OpenMany, "Send files to the calculator", "",
                              [](std::vector<std::string> paths) {
                                for (const std::string& p : paths) post([p] { SendFile(p); });
                              });
}

void receive_into(const std::string& dir) {
  if (!SetReceiveDir(dir.c_str())) {
    std::fprintf(stderr, "Cannot receive into %s: %s\n", dir.c_str(), FileFailure.c_str());
    ShowTitle("receive folder NOT changed (see the terminal)");
    return;
  }
  say_done("Received variables go to " + dir, "receiving into " + dir);
}

void receive_folder() {
  const std::string start = ReceiveDir().empty() ? "" : ReceiveDir() + "/";
  choose_one(Window::Choose::Folder, "The folder for what the calculator sends", start,
             [](const std::string& dir) { post([dir] { receive_into(dir); }); });
}

void quit_without_saving() {
  session.window->ask(
      "Quit without saving the RAM image? What the calculator did since it was last saved is lost.",
      {"Quit without saving", "Cancel"}, [](int answer) {
        if (answer == 0) PostCommand(AppCommand::LeaveWithoutSaving);
      });
}

// --- Emulation ---------------------------------------------------------------------------------
void cold_start() {
  session.window->ask(
      "Cold start? The calculator starts afresh, its RAM erased; what it did since the RAM image "
      "was last saved is lost.",
      {"Cold start", "Cancel"}, [](int answer) {
        if (answer != 0) return;
        post([] {
          cold_start_now("the calculator was cold-started");
          say_done("Cold start: the calculator starts afresh", "cold-started");
        });
      });
}

}  // namespace

// --- the table ----------------------------------------------------------------------------------
namespace {

std::optional<int> done(void (*work)()) {
  work();
  return std::nullopt;
}

struct CommandEntry {
  AppCommand command;
  bool at_once;  // a view of the window's own: changed at once, not between two periods
  std::optional<int> (*run)();
};

// In the order of Command.
// clang-format off
constexpr CommandEntry COMMANDS[] = {
    {AppCommand::SaveImage, false, [] { return done([] { SaveImageNow(); }); }},
    {AppCommand::SaveImageAs, true, [] { return done(save_as); }},
    {AppCommand::ReloadImage, false, [] { return done(ReloadImage); }},
    {AppCommand::OpenRom, true, [] { return done(open_rom); }},
    {AppCommand::OpenImage, true, [] { return done(open_image); }},
    {AppCommand::ColdStart, true, [] { return done(cold_start); }},
    {AppCommand::BmpSnapshot, false, [] { return done(TakeSnapShot); }},
    {AppCommand::PngSnapshot, false, [] { return done(TakePngSnapshot); }},
    {AppCommand::GifRecording, false, [] { return done(StartStopGif); }},
    {AppCommand::KeyRecording, false, [] { return done(StartStopKeyRecording); }},
    {AppCommand::SendFiles, true, [] { return done(send_files); }},
    {AppCommand::ReceiveFolder, true, [] { return done(receive_folder); }},
    {AppCommand::ReceiveNext, false, [] { return done(ArmReceive); }},
    {AppCommand::Pause, false, [] { return done([] {
       CalculatorPaused = !CalculatorPaused;
       if (session.window) session.window->show_paused(CalculatorPaused);
       ShowTitleAgain();
     }); }},
    {AppCommand::Unthrottled, false, [] { return done([] {
       SpeedPercent = SpeedPercent <= 0 ? 100 : 0;
       ShowTitleAgain();
     }); }},
    {AppCommand::Sound, true, [] { return done([] { speaker_on(!speaker_is_on()); }); }},
    {AppCommand::Keypad, true, [] { return done([] { session.window->show_keypad(!session.window->keypad_shown()); }); }},
    {AppCommand::MenuBar, true, [] { return done([] { session.window->show_menu_bar(!session.window->menu_bar_shown()); }); }},
    {AppCommand::FrameView, true, [] { return done([] { session.window->set_frame_view(!session.window->frame_view()); }); }},
    {AppCommand::FullScreen, true, [] { return done([] { session.window->set_full_screen(!session.window->full_screen()); }); }},
    {AppCommand::Help, true, [] { return done([] { session.window->show_help(!session.window->help_shown()); }); }},
    {AppCommand::KeysByPosition, true, [] { return done([] { session.window->set_keys_typed(false); }); }},
    {AppCommand::KeysTyped, true, [] { return done([] { session.window->set_keys_typed(true); }); }},
    {AppCommand::Paste, false, [] { return done(PasteText); }},
    {AppCommand::CopyScreen, false, [] { return done(CopyScreen); }},
    {AppCommand::Monitor, false, OpenMonitor},
    {AppCommand::QuitSaving, false, QuitSaving},
    {AppCommand::QuitWithoutSaving, true, [] { return done(quit_without_saving); }},
    {AppCommand::LeaveWithoutSaving, false, [] { return std::optional<int>{QuitWithoutSaving()}; }},
};
// clang-format on

const CommandEntry& entry(AppCommand c) { return COMMANDS[static_cast<size_t>(c)]; }

constexpr bool in_order() {
  for (size_t i = 0; i < std::size(COMMANDS); ++i) {
    if (static_cast<size_t>(COMMANDS[i].command) != i) return false;
  }
  return true;
}
static_assert(in_order() && std::size(COMMANDS) == static_cast<size_t>(AppCommand::COUNT));

}  // namespace

std::optional<int> RunCommand(AppCommand c) { return entry(c).run(); }

void PostCommand(AppCommand c) {
  if (entry(c).at_once) {
    entry(c).run();
  } else {
    PostMenuCommand(entry(c).run);
  }
}

void PostSpeed(int percent) {
  post([percent] {
    SpeedPercent = percent;
    ShowTitleAgain();
  });
}

// --- the work posted to the service -------------------------------------------------------------
void PostMenuCommand(std::function<std::optional<int>()> command) {
  posted.push_back(std::move(command));
}

std::optional<int> RunMenuCommands() {
  // A command may post another (a dialog's answer): it runs in the next service.
  for (const auto& command : std::exchange(posted, {})) {
    if (std::optional<int> ended = command()) return ended;
  }
  return std::nullopt;
}
