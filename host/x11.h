// x11.h: what the window asks of Xlib itself, beside SDL. Xlib is not linked: its functions are
// looked up in the libX11 that SDL's X11 video driver has loaded, so nothing here runs (or
// fails) under another driver.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

// A function of the loaded libX11, or nullptr when none is loaded or it lacks the name.
void* x11_function(const char* name);

// WM_NAME as the type STRING for a title in plain ASCII, as SDL stores it while the C locale
// holds: once a library has set the locale from the environment, SDL stores it typed by the
// locale's charset ("UTF-8", no type the X conventions know), and tools that find windows by
// that name (xdotool, wmctrl) no longer find it. _NET_WM_NAME, which window managers show, is
// SDL's and stays as it is. Does nothing for another title or another video driver.
void x11_plain_title(SDL_Window* window, const char* title);

// The names of a drop whose URIs hold an encoded NUL byte (file:///a/prog.83p%00junk): SDL
// decodes the NUL and hands over the name cut at it (/a/prog.83p), a file that was never
// dropped. Read from the drop's text/uri-list as the X event that brings it arrives, before
// SDL turns it into its drop events: each pair is the cut name and the URI.
std::vector<std::pair<std::string, std::string>> x11_names_cut_by_nul(const SDL_SysWMmsg& msg);
// The window manager's frame around a window not yet shown, asked of it the way EWMH offers
// (_NET_REQUEST_FRAME_EXTENTS, answered in _NET_FRAME_EXTENTS): false at once without a window
// manager, and when none answers within `wait_ms`. The widths of the frame's four sides.
struct FrameExtents {
  int top = 0, left = 0, bottom = 0, right = 0;
};
bool x11_frame_extents(SDL_Window* window, int wait_ms, FrameExtents* out);

// The X resource Xft.dpi (the desktop's chosen text resolution, as xrdb sets it), or 0 where none
// is set or another video driver runs.
float x11_xft_dpi(SDL_Window* window);
// The X screen's resolution from its size in pixels and in millimetres (as the server was told
// it, Xvfb -dpi), or 0.
float x11_screen_dpi(SDL_Window* window);

// The desktop's clipboard (the CLIPBOARD selection) holding a picture: a small window of its own,
// never shown, owns the selection and answers each program that asks for it (a paste) with the
// targets it offers (TARGETS, image/png) and the PNG's bytes, until another program takes the
// selection. Its X events come through SDL's queue (SDL_SYSWMEVENT), given to handle(). Made on
// the display of SDL's X11 window: nullptr under another video driver.
class X11PictureClipboard {
 public:
  static std::unique_ptr<X11PictureClipboard> open(SDL_Window* window);
  ~X11PictureClipboard();
  X11PictureClipboard(const X11PictureClipboard&) = delete;
  X11PictureClipboard& operator=(const X11PictureClipboard&) = delete;

  // The PNG offered from now on; the reason when the selection could not be taken.
  std::optional<std::string> offer(std::vector<uint8_t> png);
  // The clipboard holds the picture still.
  bool owns() const { return owns_; }
  // A request for the selection or its loss; other events are left alone.
  void handle(const SDL_SysWMmsg& msg);

 private:
  X11PictureClipboard() = default;
  struct Xlib;
  const Xlib* x_ = nullptr;
  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long clipboard_ = 0, targets_ = 0, png_type_ = 0;
  std::vector<uint8_t> png_;
  bool owns_ = false;
};
