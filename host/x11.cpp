// x11.cpp: what the window asks of Xlib itself (host/x11.h).
#include "host/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

void* x11_function(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return nullptr;
  void* f = dlsym(x11, name);
  dlclose(x11);  // only drops the count this call took: SDL keeps the library loaded
  return f;
}

void x11_plain_title(SDL_Window* window, const char* title) {
  for (const char* c = title; *c; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  using SetName = void (*)(Display*, ::Window, XTextProperty*);
  using Flush = int (*)(Display*);
  static const auto set_name = reinterpret_cast<SetName>(x11_function("XSetWMName"));
  static const auto flush = reinterpret_cast<Flush>(x11_function("XFlush"));
  if (!set_name || !flush) return;
  XTextProperty name;
  name.value = reinterpret_cast<unsigned char*>(const_cast<char*>(title));
  name.encoding = XA_STRING;
  name.format = 8;
  name.nitems = std::strlen(title);
  set_name(info.info.x11.display, info.info.x11.window, &name);
  flush(info.info.x11.display);
}

// The path SDL makes of a file URI, up to an encoded NUL: "file://" and a host name dropped,
// %XX decoded. Nothing when the URI holds no %00.
static std::optional<std::string> path_before_nul(const std::string& uri) {
  const size_t nul = uri.find("%00");
  if (nul == std::string::npos) return std::nullopt;
  size_t at = 0;
  if (uri.rfind("file://", 0) == 0) at = uri.find('/', 7);
  if (at == std::string::npos || at > nul) at = nul;
  std::string path;
  for (; at < nul; ++at) {
    if (uri[at] == '%' && at + 2 < nul && std::isxdigit(static_cast<unsigned char>(uri[at + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[at + 2]))) {
      path += static_cast<char>(std::stoi(uri.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      path += uri[at];
    }
  }
  return path;
}

std::vector<std::pair<std::string, std::string>> x11_names_cut_by_nul(const SDL_SysWMmsg& msg) {
  std::vector<std::pair<std::string, std::string>> cut;
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != SelectionNotify) return cut;
  const XSelectionEvent& e = msg.msg.x11.event.xselection;
  if (e.property == None) return cut;
  using AtomName = char* (*)(Display*, Atom);
  using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  static const auto atom_name = reinterpret_cast<AtomName>(x11_function("XGetAtomName"));
  static const auto get_property = reinterpret_cast<GetProperty>(x11_function("XGetWindowProperty"));
  static const auto free = reinterpret_cast<Free>(x11_function("XFree"));
  if (!atom_name || !get_property || !free) return cut;
  char* selection = atom_name(e.display, e.selection);
  const bool drop = selection && std::strcmp(selection, "XdndSelection") == 0;
  if (selection) free(selection);
  if (!drop) return cut;
  Atom type;
  int format;
  unsigned long items, left;
  unsigned char* data = nullptr;
  // Read without deleting it: SDL reads the same property next.
  if (get_property(e.display, e.requestor, e.property, 0, 1 << 20, False, AnyPropertyType, &type,
                   &format, &items, &left, &data) != Success || !data)
    return cut;
  const std::string list(reinterpret_cast<const char*>(data), format == 8 ? items : 0);
  free(data);
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find_first_of("\r\n", at), list.size());
    const std::string uri = list.substr(at, end - at);
    at = end + 1;
    if (const std::optional<std::string> path = path_before_nul(uri)) cut.emplace_back(*path, uri);
  }
  return cut;
}
