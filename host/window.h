// window.h: the calculator in an SDL2 window: its LCD above a keypad that the mouse presses,
// and the PC keyboard read from it.
//
// Owns the window, the picture it shows (window/scene.h, drawn with window/painter.h), the
// help overlay and keypad switches, the mouse's key, and what it knows of the keys held (a
// tap or click shorter than 50 ms is held that long, so that a period and the calculator's
// keypad scan still see it).
// Offers Window::open, pump (key events from the keyboard and the drawn keypad, and the close
// button, since the last call; Pause shows the help overlay, Num Lock the keypad), present
// (the picture, drawn again only where it changed and shown at most 60 times a second),
// scale, the title, and window_key_code (PC key code of an SDL scancode).
// Calls SDL and the window's parts (window/).
//
//   calculator view (default)          frame view (-frame)
//   +--------------+                   +----------------------+
//   |  LCD, glass  |  whole scale,     |  the 320 x 200 frame |  whole scale,
//   +--------------+  black bars       |  of the old PC       |  black bars
//   |    keypad    |  (-nokeypad,      |  screen              |
//   +--------------+   Num Lock)       +----------------------+
//
// Keys are taken by their physical position (SDL scancode), so the keypad layout is the same
// on every keyboard layout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/display.h"

struct WindowOptions {
  int scale = 0;       // LCD pixels (frame pixels with `frame`) to window pixels at the start; 0: fit the desktop
  bool frame = false;  // the old look: the whole 320 x 200 screen frame
  bool keypad = true;  // the drawn keypad below the LCD
};

constexpr int MAX_WINDOW_SCALE = 16;

class Window {
 public:
  // A window for the model in CALC, or nullptr with the reason when none can be had (no
  // display, no video driver). Without the keypad's fonts it shows the LCD alone and says so
  // on stderr.
  static std::unique_ptr<Window> open(const std::string& title, const WindowOptions& options,
                                      std::string* why);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Each PC key that went down or up since the last call (codes of machine/keypad.h; a click
  // on a drawn key is its first PC key), and whether the window was asked to close. Drains
  // the events at most once a millisecond.
  using KeyEvent = std::function<void(int code, bool down)>;
  void pump(const KeyEvent& on_key, bool* close_requested);

  // Forgets the keys it holds for a short tap or a click: the keyboard goes to the monitor.
  void release_keys();

  // Shows the frame's LCD (or the whole frame), and on the keypad lit the keys whose PC keys
  // are held in `held` (kb_key), when the picture differs from the one shown; cheap otherwise.
  void present(const uint8_t* frame, const PaletteEntry* palette, const uint8_t* held);
  // The LCD's scale in the window now (the frame's with -frame).
  int scale() const;
  void set_title(const std::string& title);

 private:
  Window() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
};

// The key code for an SDL scancode; 0 for a key the emulator does not read.
int window_key_code(int scancode);
