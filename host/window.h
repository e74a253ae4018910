// window.h: the calculator's screen in an SDL2 window, and the PC keyboard read from it.
//
// Owns the window, its renderer and texture, and what it knows of the keys held (a tap
// shorter than 50 ms is held that long, so that a period and the calculator's keypad scan
// still see it).
// Offers Window::open, pump (the key and close events since the last call), present (the
// 320 by 200 frame, scaled by a whole number with sharp pixels and kept at its shape, with
// black bars where the window's shape differs, at most 60 times a second of host time), the
// title, and window_key_code (PC key code of an SDL scancode).
// Calls SDL.
//
// Keys are taken by their physical position (SDL scancode), so the keypad layout is the same
// on every keyboard layout.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "display/display.h"

class Window {
 public:
  // A window, or nullptr with the reason when none can be had (no display, no video driver).
  static std::unique_ptr<Window> open(const std::string& title, std::string* why);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Each PC key that went down or up since the last call (codes of machine/keypad.h), and
  // whether the window was asked to close. Drains the events at most once a millisecond.
  using KeyEvent = std::function<void(int code, bool down)>;
  void pump(const KeyEvent& on_key, bool* close_requested);

  // Forgets the keys it holds for a short tap: the keyboard goes to the monitor.
  void release_keys();

  // Shows the frame when a display refresh is due; cheap otherwise.
  void present(const uint8_t* frame, const PaletteEntry* palette);
  void set_title(const std::string& title);

 private:
  Window() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
};

// The key code for an SDL scancode; 0 for a key the emulator does not read.
int window_key_code(int scancode);
