// x11.cpp: what the window asks of Xlib itself (host/x11.h).
#include "host/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstring>

void* x11_function(const char* name) {
  // RTLD_NOLOAD finds a libX11 already in the process and never loads one.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return nullptr;
  void* f = dlsym(x11, name);
  dlclose(x11);  // only drops the count this call took: SDL keeps the library loaded
  return f;
}

void x11_plain_title(SDL_Window* window, const char* title) {
  // The cast matters where char is signed: byte 0xC3 would be negative and pass as ASCII.
  for (const char* c = title; *c; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80) return;
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  using SetName = void (*)(Display*, ::Window, XTextProperty*);
  using Flush = int (*)(Display*);
  // Looked up only after the X11 check, when libX11 is loaded: the static would keep a null for
  // every later call.
  static const auto set_name = reinterpret_cast<SetName>(x11_function("XSetWMName"));
  static const auto flush = reinterpret_cast<Flush>(x11_function("XFlush"));
  if (!set_name || !flush) return;
  XTextProperty name;
  name.value = reinterpret_cast<unsigned char*>(const_cast<char*>(title));
  name.encoding = XA_STRING;
  name.format = 8;
  name.nitems = std::strlen(title);
  set_name(info.info.x11.display, info.info.x11.window, &name);
  // Xlib buffers the request; this sends it now.
  flush(info.info.x11.display);
}
