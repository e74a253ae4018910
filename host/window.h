// window.h: the calculator in an SDL2 window: its LCD above a keypad that the mouse presses,
// a menu bar above it, the PC keyboard read from it, and a Dear ImGui layer on top.
//
// Owns the window, the picture it shows (view/scene.h, drawn with view/painter.h), the
// help overlay and keypad switches, the mouse's key, the menus and their Alt shortcuts, and
// the ImGui layer (host/imgui_layer.h): the menu bar, the right-click menu, dialogs and the
// side area where another front end draws panes of its own.
// Offers Window::open, pump (key events from the keyboard and the drawn keypad, the close
// button and dropped files, since the last call; an Alt shortcut chooses its menu item; Pause,
// Num Lock and the other hotkeys are only reported, for the program to act on), dropped_files,
// present (the picture, drawn again only where it changed and shown at most 60 times a
// second), refresh (the same while the calculator stands still), the views (help overlay,
// keypad, frame, full screen), the menus, the side area, scale, the title, and window_key_code
// (PC key code of an SDL scancode).
// Calls SDL, Dear ImGui and the view (view/).
//
//   calculator view (default)                         frame view (-frame)
//   +--------------------------------+-----------+    +----------------------+
//   | menu bar (hidden: no strip)    |           |    | menu bar             |
//   +--------------+                 |   side    |    +----------------------+
//   |  LCD, glass  |  whole scale,   |   area    |    |  the 320 x 200 frame |
//   +--------------+  black bars     | (another  |    |  of the old PC       |
//   |    keypad    |  (-nokeypad,    | front end's    |  screen              |
//   +--------------+   Num Lock)     |  panes)   |    +----------------------+
//   +--------------------------------+-----------+
//
// Keys are taken by their physical position (SDL scancode), so the keypad layout is the same
// on every keyboard layout; the Alt shortcuts by the letter the layout gives the key. With
// keys as typed (set_keys_typed) a key that types a character presses the calculator keys
// that type it (view/typed_keys.h), whatever the layout: "*" is Shift+8 on one keyboard and a
// key of its own on another, and MUL on both. Keys that type nothing (Enter, the arrows,
// Backspace, the F keys, the keypad's) and Backslash (ON) stay by position; Shift pressed and
// released with no character typed meanwhile is 2nd, and held over such a key, 2nd held.
//
// ImGui frames are drawn only while something of the layer can change: input reached it
// lately, a menu, popup or dialog is open, or a side pane asked for frames. Otherwise the
// window sends only the calculator's changed rectangles, below the menu bar's strip, so an
// idle calculator costs little.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "view/key_map.h"
#include "view/picture.h"

struct WindowOptions {
  int scale =
      0;  // LCD pixels (frame pixels with `frame`) to window pixels at the start; 0: fit the desktop
  bool frame = false;  // the old look: the whole 320 x 200 screen frame
  bool keypad = true;  // the drawn keypad below the LCD
  bool typed = false;  // the keyboard read by the characters it types (set_keys_typed)
  int ui_size = 100;   // percent (set_ui_size)
};

constexpr int MAX_WINDOW_SCALE = 16;
// The UI size: what View > UI size offers, and the least and most a settings file may give.
constexpr int UI_SIZES[] = {100, 125, 150, 200};
constexpr int MIN_UI_PERCENT = 50, MAX_UI_PERCENT = 400;

// One entry of a menu: an item, a submenu (items of its own) or a separator line.
struct MenuItem {
  std::string label;              // empty with no submenu: a separator
  std::string shortcut;           // shown at the right ("Alt+S  Page Up"); for the eye only
  char alt_key = 0;               // 's' (or 'S'): Alt+S chooses the item from the keyboard
  std::function<void()> act;      // run between two frames, outside ImGui
  std::function<bool()> checked;  // a tick while it returns true
  std::function<bool()> enabled;  // greyed while it returns false
  std::function<bool()> shown;    // left out of the menu while it returns false
  std::vector<MenuItem> submenu;  // when not empty: a submenu; `act` is not used
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

class Window {
 public:
  // A window for the model in CALC, or nullptr with the reason when none can be had (no
  // display, no video driver). Without the keypad's fonts it shows the LCD alone and says so
  // on stderr.
  static std::unique_ptr<Window> open(const std::string& title, const WindowOptions& options,
                                      std::string* why);
  ~Window();
  Window(const Window&) = delete;
  // Called when the connection to the display breaks (the X server ended): the window can no
  // longer be used, not even to destroy it, and the program ends when `handler` returns (with
  // status 1; the handler may end it itself with another). Keep the calculator there.
  static void on_display_lost(std::function<void()> handler);
  Window& operator=(const Window&) = delete;

  // Each PC key that went down or up since the last call (codes of machine/keypad.h; a click
  // on a drawn key is its first PC key), and whether the window was asked to close. Keys that
  // go to the ImGui layer (a text field, a dialog) and those of an Alt shortcut are not
  // passed on. Drains the events at most once a millisecond.
  using KeyEvent = std::function<void(int code, bool down)>;
  void pump(const KeyEvent& on_key, bool* close_requested);
  // The files dropped on the window since the last call, in the order they came (gathered by
  // pump).
  std::vector<std::string> dropped_files();

  // Forgets the keys it holds for a click: the keyboard goes to the monitor.
  void release_keys();

  // Shows the frame's LCD (or the whole frame), and on the keypad lit the keys whose PC keys
  // are held in `held` (kb_key), when the picture differs from the one shown; cheap otherwise.
  // The three arrays must outlive the window (they are the calculator's own).
  void present(const uint8_t* frame, const PaletteEntry* palette, const uint8_t* held);
  // While the calculator stands still (paused, stopped in a debugger): the last picture and the
  // ImGui layer drawn again where they changed. Call pump first.
  void refresh();
  // The LCD's scale in the window now (the frame's with -frame).
  int scale() const;
  void set_title(const std::string& title);

  // The keyboard by the characters it types (true) or by the keys' positions.
  bool keys_typed() const;
  void set_keys_typed(bool on);
  // The user's own keys over either mode (view/key_map.h): a PC key named there presses its
  // calculator keys in both (one key held while the PC key is, several tapped in turn); a
  // character, where keys are typed, as it is typed, and by place, the key that types it
  // without Shift.
  void set_key_map(const KeyMap& map);

  // --- the clipboard -----------------------------------------------------------------------------
  // The text on the desktop's clipboard; "" when it holds none (or the picture put there).
  std::string clipboard_text() const;
  // A PNG on the desktop's clipboard as a picture (image/png), for other programs to paste,
  // until one of them takes the clipboard; the reason when it cannot be put there.
  std::optional<std::string> copy_picture(std::vector<uint8_t> png);

  // --- the views ------------------------------------------------------------------------------
  bool help_shown() const;
  void show_help(bool on);
  void show_paused(bool on);  // "paused" over the LCD while the calculator is
  bool keypad_shown() const;
  void show_keypad(bool on);  // the window grows by the keypad or shrinks to the LCD
  bool frame_view() const;
  void set_frame_view(bool on);
  // The desktop's full screen (Alt+Enter, in the window itself); the calculator scales into it.
  bool full_screen() const;
  void set_full_screen(bool on);
  // Sets the scale of the calculator (or frame) and sizes the window to it.
  void set_scale(int scale);
  // The scales the calculator can have that fit the screen now (with the keypad or not).
  std::vector<int> scales() const;
  // The size of the menus, dialogs, tooltips, help overlay and side panes, in percent of what
  // the display's DPI gives them: the fonts are laid out again at that size, the bar's strip
  // and the side area grow or shrink with it, and the window with them.
  int ui_size() const;
  void set_ui_size(int percent);

  // --- the Dear ImGui layer ---------------------------------------------------------------------
  // The menu bar and the right-click menu. set_menus replaces them all; add_menu_item appends
  // to the menu of that title (made at the end when there is none), so that another front end
  // can put its own items in.
  void set_menus(std::vector<Menu> menus);
  void add_menu_item(const std::string& menu, MenuItem item);
  bool menu_bar_shown() const;
  void show_menu_bar(bool on);  // the window grows or shrinks by the bar's strip

  // The side area right of the calculator, for another front end's own ImGui windows: `draw`
  // runs inside each ImGui frame with the area in window pixels, and places its windows there.
  // A width of 0 (or no `draw`) removes it. The window widens by the width (at most what the
  // desktop leaves beside the calculator at its least scale) and is at least `min_height`
  // tall (the bar not counted); where the desktop has no room for the calculator and the area
  // side by side, the calculator takes the largest scale at which they fit, and gets its
  // scale back when the area goes.
  using SideDraw = std::function<void(const Rect& area)>;
  void set_side_area(int width, SideDraw draw, int min_height = 0);
  // ImGui frames 60 times a second while on (a pane that shows live state), not only after
  // input.
  void keep_drawing(bool on);
  // True while the ImGui layer takes the keyboard (a text field or a dialog has it).
  bool ui_has_keyboard() const;

  // A question in a dialog over the calculator, with one button per answer (the first is the
  // one Enter chooses); `then` gets the answer's index, or -1 when the dialog was closed
  // (Escape). The calculator runs on while it is open.
  void ask(const std::string& question, std::vector<std::string> answers,
           std::function<void(int)> then);

  // A file (or files, or a folder) chosen by the user, through the desktop's file chooser
  // (zenity) where it is installed, else a path typed in the window. `then` gets the paths
  // chosen; none when the user cancelled. One choice at a time: a second is refused while one
  // is open (false).
  enum class Choose { Open, OpenMany, Save, Folder };
  bool choose_file(Choose kind, const std::string& title, const std::string& start,
                   std::function<void(std::vector<std::string>)> then);
  // The chooser in use: "zenity" or "typed".
  std::string file_chooser() const;

 private:
  Window() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
};

// The key code for an SDL scancode; 0 for a key the emulator does not read.
int window_key_code(int scancode);
// The SDL scancode of a PC key's name ("F9", "Insert", "Right Ctrl", "Keypad +"), in any case;
// 0 for a name of no key.
int window_scancode_named(std::string_view name);
