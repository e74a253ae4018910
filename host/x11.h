// x11.h: what the window asks of Xlib itself, beside SDL. Xlib is not linked: its functions are
// looked up in the libX11 that SDL's X11 video driver has loaded, so nothing here runs (or
// fails) under another driver.
#pragma once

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
