// menu.cpp: the window's menus and their Alt shortcuts, laid out over the table of commands.
//
//   File       Open a ROM...  Open a RAM image...  Save the RAM image (Alt+S, Page Up)
//              Save as...  Reload (Alt+L, Page Down)  Send files... (Alt+O)  Receive folder...
//              Receive the next variable (Alt+E)  Quit saving (Alt+Q, F11)  Quit without saving... (F12)
//   Edit       Paste (Alt+V: the clipboard's text typed)  Copy screen (Alt+X: the LCD as a picture)
//   Emulation  Pause  Speed 100 %, 200 %, 400 %, Unthrottled (Alt+T: real speed or unthrottled)
//              Cold start...  Sound  Volume 25 %, 50 %, 75 %, 100 %
//   View       Scale  UI size 100 %, 125 %, 150 %, 200 %  Keypad (Alt+K, Num Lock)  Menu bar (Alt+M)  Keyboard  The old frame
//              Full screen (Alt+Enter, the window's own)  Help (Alt+H, Pause)
//   Tools      PNG snapshot (Alt+P, Print Screen)  GIF recording (Alt+G, Scroll Lock)
//              BMP snapshot (Alt+B, Home)  Key recording (Alt+R, Caps Lock)
//              The monitor (End; Alt+D is the debugger's panes, debugging.cpp)
//
// An item does a command of the table (commands.cpp), as its hotkey does, with the same
// messages, but at once and whatever else is held (a hotkey that is latched acts only on a
// fresh press). Its work is posted and done in the service between two periods; the views
// (keypad, bar, frame, help, scale) are the window's own and change at once. Items that end the
// calculator's state (quit without saving, a cold start, another ROM or RAM image) ask first.
#include "shell/menu.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/speaker.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/commands.h"
#include "shell/pictures.h"
#include "shell/session.h"

namespace {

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

// An item that does a command of the table (commands.cpp).
MenuItem item(std::string label, std::string shortcut, char alt, AppCommand command,
              std::function<bool()> checked = {}) {
  return item(
      std::move(label), std::move(shortcut), alt, [command] { PostCommand(command); },
      std::move(checked));
}

MenuItem separator() { return MenuItem{}; }

Window& window() { return *session.window; }

std::vector<Menu> menus() {
  Menu file{"File",
            {
                item("Open a ROM...", "", 0, AppCommand::OpenRom),
                item("Open a RAM image...", "", 0, AppCommand::OpenImage),
                item("Save the RAM image", "Alt+S  Page Up", 's', AppCommand::SaveImage),
                item("Save as...", "", 0, AppCommand::SaveImageAs),
                item("Reload", "Alt+L  Page Down", 'l', AppCommand::ReloadImage),
                separator(),
                item("Send files...", "Alt+O", 'o', AppCommand::SendFiles),
                item("Receive folder...", "", 0, AppCommand::ReceiveFolder),
                item("Receive the next variable", "Alt+E", 'e', AppCommand::ReceiveNext),
                separator(),
                item("Quit saving", "Alt+Q  F11", 'q', AppCommand::QuitSaving),
                item("Quit without saving...", "F12", 0, AppCommand::QuitWithoutSaving),
            }};

  MenuItem speed = item("Speed", "", 0, {});
  for (int percent : {100, 200, 400}) {
    speed.submenu.push_back(item(
        std::to_string(percent) + " %", "", 0, [percent] { PostSpeed(percent); },
        [percent] { return SpeedPercent == percent; }));
  }
  // Alt+T: real speed, or unthrottled.
  speed.submenu.push_back(item("Unthrottled",
                               KeyQueue::queued(KEY_TAB) ? "Alt+T" : "Alt+T  Tab held", 't',
                               AppCommand::Unthrottled, [] { return SpeedPercent <= 0; }));
  // Sound and its volume change at once, as the views do.
  MenuItem volume = item("Volume", "", 0, {});
  for (int percent : {25, 50, 75, 100}) {
    volume.submenu.push_back(item(
        std::to_string(percent) + " %", "", 0, [percent] { speaker_volume(percent); },
        [percent] { return speaker_volume_percent() == percent; }));
  }
  Menu emulation{
      "Emulation",
      {
          item("Pause", "Alt+W", 'w', AppCommand::Pause, [] { return CalculatorPaused; }),
          speed,
          separator(),
          item("Cold start...", "", 0, AppCommand::ColdStart),
          separator(),
          item("Sound", "", 0, AppCommand::Sound, speaker_is_on),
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
  MenuItem ui_size = item("UI size", "", 0, {});
  for (int percent : UI_SIZES) {
    ui_size.submenu.push_back(item(
        std::to_string(percent) + " %", "", 0, [percent] { window().set_ui_size(percent); },
        [percent] { return window().ui_size() == percent; }));
  }
  MenuItem keyboard = item("Keyboard", "", 0, {});
  keyboard.submenu = {
      item("Keys by their place", "", 0, AppCommand::KeysByPosition,
           [] { return !window().keys_typed(); }),
      item("Keys as typed", "", 0, AppCommand::KeysTyped, [] { return window().keys_typed(); }),
  };
  Menu view{
      "View",
      {
          scale,
          ui_size,
          item("Keypad", "Alt+K  Num Lock", 'k', AppCommand::Keypad,
               [] { return window().keypad_shown(); }),
          item("Menu bar", "Alt+M", 'm', AppCommand::MenuBar,
               [] { return window().menu_bar_shown(); }),
          keyboard,
          item("The old frame", "", 0, AppCommand::FrameView, [] { return window().frame_view(); }),
          item("Full screen", "Alt+Enter", 0, AppCommand::FullScreen,
               [] { return window().full_screen(); }),
          item("Help", "Alt+H  Pause", 'h', AppCommand::Help, [] { return window().help_shown(); }),
      }};

  Menu edit{"Edit",
            {
                item("Paste", "Alt+V", 'v', AppCommand::Paste),
                item("Copy screen", "Alt+X", 'x', AppCommand::CopyScreen),
            }};

  Menu tools{
      "Tools",
      {
          item("PNG snapshot", "Alt+P  Print Screen", 'p', AppCommand::PngSnapshot),
          item("GIF recording", "Alt+G  Scroll Lock", 'g', AppCommand::GifRecording, GifRecording),
          item("BMP snapshot", "Alt+B  Home", 'b', AppCommand::BmpSnapshot),
          item("Key recording", "Alt+R  Caps Lock", 'r', AppCommand::KeyRecording,
               [] { return session.recording != nullptr; }),
          item("The monitor (in the terminal)", "End", 0, AppCommand::Monitor),
      }};
  return {file, edit, emulation, view, tools};
}

}  // namespace

void InstallMenus() {
  if (session.window) session.window->set_menus(menus());
}
