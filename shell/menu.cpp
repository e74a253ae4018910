// menu.cpp: the window's menus, their Alt shortcuts, and the work their items do.
//
//   File       Open a ROM...  Open a RAM image...  Save the RAM image (Alt+S, Page Up)
//              Save as...  Reload (Alt+L, Page Down)  Send files... (Alt+O)  Receive folder...
//              Receive the next variable (Alt+E)  Quit saving (Alt+Q, F11)  Quit without saving... (F12)
//   Emulation  Pause  Speed 100 %, 200 %, 400 %, Unthrottled (Alt+T: real speed or unthrottled)
//              Cold start...  Sound  Volume 25 %, 50 %, 75 %, 100 %
//   View       Scale  Keypad (Alt+K, Num Lock)  Menu bar (Alt+M)  The old frame
//              Help (Alt+H, Pause)
//   Tools      PNG snapshot (Alt+P, Print Screen)  GIF recording (Alt+G, Scroll Lock)
//              BMP snapshot (Alt+B, Home)  Key recording (Alt+R, Caps Lock)
//              The monitor (End; Alt+D is the debugger's panes, debugging.cpp)
//
// An item does what its hotkey does, through the same function and with the same messages,
// but at once and whatever else is held (a hotkey that is latched acts only on a fresh press).
// Its work is posted and done in the service between two periods; the views (keypad, bar,
// frame, help, scale) are the window's own and change at once. Items that end the calculator's
// state (quit without saving, a cold start, another ROM or RAM image) ask first.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/speaker.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/zelkora.h"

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
void say_done(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  ShowTitle(nullptr);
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
  say_done("ROM image " + rom + " loaded: the calculator starts afresh");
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
  say_done("RAM image " + std::string(SAVfilename) + " loaded");
}

void open_image() {
  choose_one(Window::Choose::Open, "Open a " + model() + " RAM image", dir_of(SAVfilename),
             [](const std::string& image) {
               unless_cancelled("Open " + image + " in place of " + SAVfilename + "?", "open",
                                [image] { open_image_now(image); });
             });
}

// A name without a suffix gets the model's, so that `zelkora NAME` starts it again.
std::string with_model_suffix(std::string name) {
  if (std::filesystem::path(name).filename().string().find('.') == std::string::npos)
    name += "." + std::to_string(CALC);
  return name;
}

void save_as_now(const std::string& name) {
  if (!SaveRAMAs(name.c_str())) {
    say_failed("save the RAM image to", name.c_str(), "RAM image NOT saved (see the terminal)");
    return;
  }
  say_done("RAM image saved to: " + std::string(SAVfilename));
}

void save_as() {
  choose_one(Window::Choose::Save, "Save the RAM image as", SAVfilename,
             [](const std::string& path) {
               post([name = with_model_suffix(path)] { save_as_now(name); });
             });
}

void send_files() {
  session.window->choose_file(Window::Choose::OpenMany, "Send files to the calculator",
                              dir_of(ROMfilename), [](std::vector<std::string> paths) {
                                for (const std::string& p : paths) post([p] { SendFile(p); });
                              });
}

void receive_into(const std::string& dir) {
  if (!SetReceiveDir(dir.c_str())) {
    std::fprintf(stderr, "Cannot receive into %s: %s\n", dir.c_str(), FileFailure.c_str());
    ShowTitle("receive folder NOT changed (see the terminal)");
    return;
  }
  say_done("Received variables go to " + dir);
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
        if (answer == 0) PostMenuCommand([] { return std::optional<int>{QuitWithoutSaving()}; });
      });
}

// --- Emulation ---------------------------------------------------------------------------------
void set_speed(int percent) {
  post([percent] {
    SpeedPercent = percent;
    ShowTitleAgain();
  });
}

void cold_start() {
  session.window->ask(
      "Cold start? The calculator starts afresh, its RAM erased; what it did since the RAM image "
      "was last saved is lost.",
      {"Cold start", "Cancel"}, [](int answer) {
        if (answer != 0) return;
        post([] {
          cold_start_now("the calculator was cold-started");
          say_done("Cold start: the calculator starts afresh");
        });
      });
}

// --- the menus ---------------------------------------------------------------------------------
MenuItem item(std::string label, std::string shortcut, char alt, std::function<void()> act,
              std::function<bool()> checked = {}) {
  MenuItem i;
  i.label = std::move(label);
  i.shortcut = std::move(shortcut);
  i.alt_key = alt;
  i.act = std::move(act);
  i.checked = std::move(checked);
  return i;
}

MenuItem separator() { return MenuItem{}; }

Window& window() { return *session.window; }

std::vector<Menu> menus() {
  Menu file{"File",
            {
                item("Open a ROM...", "", 0, open_rom),
                item("Open a RAM image...", "", 0, open_image),
                item("Save the RAM image", "Alt+S  Page Up", 's', [] { post(SaveImageNow); }),
                item("Save as...", "", 0, save_as),
                item("Reload", "Alt+L  Page Down", 'l', [] { post(ReloadImage); }),
                separator(),
                item("Send files...", "Alt+O", 'o', send_files),
                item("Receive folder...", "", 0, receive_folder),
                item("Receive the next variable", "Alt+E", 'e', [] { post(ArmReceive); }),
                separator(),
                item("Quit saving", "Alt+Q  F11", 'q', [] { PostMenuCommand(QuitSaving); }),
                item("Quit without saving...", "F12", 0, quit_without_saving),
            }};

  MenuItem speed = item("Speed", "", 0, {});
  for (int percent : {100, 200, 400}) {
    speed.submenu.push_back(item(
        std::to_string(percent) + " %", "", 0, [percent] { set_speed(percent); },
        [percent] { return SpeedPercent == percent; }));
  }
  // Alt+T: real speed, or unthrottled.
  speed.submenu.push_back(item(
      "Unthrottled", KeyQueue::queued(KEY_TAB) ? "Alt+T" : "Alt+T  Tab held", 't',
      [] { set_speed(SpeedPercent <= 0 ? 100 : 0); }, [] { return SpeedPercent <= 0; }));
  // Sound and its volume change at once, as the views do.
  MenuItem volume = item("Volume", "", 0, {});
  for (int percent : {25, 50, 75, 100}) {
    volume.submenu.push_back(item(
        std::to_string(percent) + " %", "", 0, [percent] { speaker_volume(percent); },
        [percent] { return speaker_volume_percent() == percent; }));
  }
  Menu emulation{"Emulation",
                 {
                     item(
                         "Pause", "", 0,
                         [] {
                           post([] {
                             CalculatorPaused = !CalculatorPaused;
                             ShowTitleAgain();
                           });
                         },
                         [] { return CalculatorPaused; }),
                     speed,
                     separator(),
                     item("Cold start...", "", 0, cold_start),
                     separator(),
                     item(
                         "Sound", "", 0, [] { speaker_on(!speaker_is_on()); }, speaker_is_on),
                     volume,
                 }};

  MenuItem scale = item("Scale", "", 0, {});
  for (int n = 1; n <= MAX_WINDOW_SCALE; ++n) {
    MenuItem s = item(
        std::to_string(n) + "x", "", 0, [n] { window().set_scale(n); },
        [n] { return window().scale() == n; });
    s.shown = [n] {
      const std::vector<int> fit = window().scales();
      return std::find(fit.begin(), fit.end(), n) != fit.end();
    };
    scale.submenu.push_back(std::move(s));
  }
  Menu view{
      "View",
      {
          scale,
          item(
              "Keypad", "Alt+K  Num Lock", 'k',
              [] { window().show_keypad(!window().keypad_shown()); },
              [] { return window().keypad_shown(); }),
          item(
              "Menu bar", "Alt+M", 'm', [] { window().show_menu_bar(!window().menu_bar_shown()); },
              [] { return window().menu_bar_shown(); }),
          item(
              "The old frame", "", 0, [] { window().set_frame_view(!window().frame_view()); },
              [] { return window().frame_view(); }),
          item(
              "Help", "Alt+H  Pause", 'h', [] { window().show_help(!window().help_shown()); },
              [] { return window().help_shown(); }),
      }};

  Menu tools{
      "Tools",
      {
          item("PNG snapshot", "Alt+P  Print Screen", 'p', [] { post(TakePngSnapshot); }),
          item(
              "GIF recording", "Alt+G  Scroll Lock", 'g', [] { post(StartStopGif); }, GifRecording),
          item("BMP snapshot", "Alt+B  Home", 'b', [] { post(TakeSnapShot); }),
          item(
              "Key recording", "Alt+R  Caps Lock", 'r', [] { post(StartStopKeyRecording); },
              [] { return session.recording != nullptr; }),
          item("The monitor (in the terminal)", "End", 0, [] { PostMenuCommand(OpenMonitor); }),
      }};
  return {file, emulation, view, tools};
}

}  // namespace

void InstallMenus() {
  if (session.window) session.window->set_menus(menus());
}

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
