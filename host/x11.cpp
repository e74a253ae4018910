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
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Talks to the X server for an SDL window, through Xlib functions looked up by name at run time in
// the libX11 already loaded in the process. A lookup gives nullptr when the library is not loaded
// or lacks the name, and callers keep the pointers in static variables, so the first result stands
// for later calls. The free functions set a title, inspect a drop, and measure window borders and
// screen density. The clipboard class keeps a window of its own: open() creates it, offer() stores
// a picture and claims the clipboard, and handle() must then receive SDL's system messages to
// answer programs that paste.
void* x11_function(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return nullptr;
  void* f = dlsym(x11, name);
  dlclose(x11);  // only drops the count this call took: SDL keeps the library loaded
  return f;
}

void x11_plain_title(SDL_Window* window, const char* title) {
  // XA_STRING means Latin-1, so a title with any byte outside ASCII is left as it was: the two
  // UTF-8 bytes of "é" would show as two characters.
  for (const char* c = title; *c; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  using SetName = void (*)(Display*, ::Window, XTextProperty*);
  using Flush = int (*)(Display*);
  // Looked up only after the window proved to be an X11 one, when SDL already has libX11 loaded.
  static const auto set_name = reinterpret_cast<SetName>(x11_function("XSetWMName"));
  static const auto flush = reinterpret_cast<Flush>(x11_function("XFlush"));
  if (!set_name || !flush) return;
  XTextProperty name;
  name.value = reinterpret_cast<unsigned char*>(const_cast<char*>(title));
  name.encoding = XA_STRING;
  name.format = 8;
  // With format 8 the count is in bytes, and the closing NUL is not part of it.
  name.nitems = std::strlen(title);
  set_name(info.info.x11.display, info.info.x11.window, &name);
  // Setting the name only queues a request; the flush sends it without waiting for other X
  // traffic.
  flush(info.info.x11.display);
}

// The path SDL makes of a file URI, up to an encoded NUL: "file://" and a host name dropped,
// %XX decoded. Nothing when the URI holds no %00.
static std::optional<std::string> path_before_nul(const std::string& uri) {
  const size_t nul = uri.find("%00");
  if (nul == std::string::npos) return std::nullopt;
  size_t at = 0;
  if (uri.rfind("file://", 0) == 0) at = uri.find('/', 7);
  // With no slash before the NUL the path comes out empty, instead of starting beyond it.
  if (at == std::string::npos || at > nul) at = nul;
  std::string path;
  for (; at < nul; ++at) {
    // An escape counts only if both digits lie before the NUL. In "%4%00" the first percent sign
    // and the 4 are copied as they stand.
    if (uri[at] == '%' && at + 2 < nul && std::isxdigit(static_cast<unsigned char>(uri[at + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[at + 2]))) {
      // Both characters are known to be hex digits, so stoi cannot throw here.
      path += static_cast<char>(std::stoi(uri.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      path += uri[at];
    }
  }
  return path;
}

// Gives one pair for each dropped URI that holds %00, in list order: the shortened path first,
// then the URI as it was sent. Anything other than a completed drop gives an empty list.
std::vector<std::pair<std::string, std::string>> x11_names_cut_by_nul(const SDL_SysWMmsg& msg) {
  std::vector<std::pair<std::string, std::string>> cut;
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != SelectionNotify) return cut;
  const XSelectionEvent& e = msg.msg.x11.event.xselection;
  // A property of None is how the selection's owner says it could not deliver the data.
  if (e.property == None) return cut;
  using AtomName = char* (*)(Display*, Atom);
  using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  static const auto atom_name = reinterpret_cast<AtomName>(x11_function("XGetAtomName"));
  static const auto get_property =
      reinterpret_cast<GetProperty>(x11_function("XGetWindowProperty"));
  static const auto free = reinterpret_cast<Free>(x11_function("XFree"));
  if (!atom_name || !get_property || !free) return cut;
  char* selection = atom_name(e.display, e.selection);
  // Ordinary pastes also end in a SelectionNotify; only the drag-and-drop selection matters here.
  const bool drop = selection && std::strcmp(selection, "XdndSelection") == 0;
  if (selection) free(selection);
  if (!drop) return cut;
  Atom type;
  int format;
  unsigned long items, left;
  // The length asked for below counts 4-byte units, so 1 << 20 reads at most 4 MiB of the list.
  unsigned char* data = nullptr;
  // Read without deleting it: SDL reads the same property next.
  if (get_property(e.display, e.requestor, e.property, 0, 1 << 20, False, AnyPropertyType, &type,
                   &format, &items, &left, &data) != Success ||
      !data)
    return cut;
  // Only 8-bit data is text, and then the item count is a byte count. Any other format gives an
  // empty string, and the loop below does not run. The copy lets the Xlib buffer be freed at once.
  const std::string list(reinterpret_cast<const char*>(data), format == 8 ? items : 0);
  free(data);
  size_t at = 0;
  while (at < list.size()) {
    // The minimum turns "not found" into the end of the list, so a last line without a line break
    // still counts. "\r\n" yields an empty piece between its two characters, which holds no %00
    // and is dropped.
    const size_t end = std::min(list.find_first_of("\r\n", at), list.size());
    const std::string uri = list.substr(at, end - at);
    at = end + 1;
    if (const std::optional<std::string> path = path_before_nul(uri)) cut.emplace_back(*path, uri);
  }
  return cut;
}

namespace {
using InternAtom = Atom (*)(Display*, const char*, Bool);
using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                            unsigned long*, unsigned long*, unsigned char**);
using FreeData = int (*)(void*);

// Up to `count` 32-bit values of a CARDINAL, WINDOW or ATOM property (as longs, as Xlib gives
// them).
int long_property(Display* d, ::Window w, Atom name, Atom type, long* values, int count) {
  static const auto get = reinterpret_cast<GetProperty>(x11_function("XGetWindowProperty"));
  static const auto free_data = reinterpret_cast<FreeData>(x11_function("XFree"));
  // Zero stands for every failure as well as for an empty property, so callers compare the result
  // with the count they need.
  if (!get || !free_data) return 0;
  Atom got_type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (get(d, w, name, 0, count, False, type, &got_type, &format, &n, &after, &data) != Success)
    return 0;
  int taken = 0;
  // Format 32 items arrive as C longs, even where a long has 64 bits, hence the cast below. The
  // property may hold fewer values than asked for, so both limits apply.
  if (data && got_type == type && format == 32)
    for (; taken < count && static_cast<unsigned long>(taken) < n; ++taken)
      values[taken] = reinterpret_cast<long*>(data)[taken];
  // Xlib can return a buffer even when the type is wrong or there are no items, so it is freed
  // outside the check above.
  if (data) free_data(data);
  return taken;
}
}  // namespace

// Asks the window manager for the border sizes and polls for the answer, blocking the caller for
// about wait_ms at most. On false, *out is untouched.
bool x11_frame_extents(SDL_Window* window, int wait_ms, FrameExtents* out) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  using RootWindow = ::Window (*)(Display*);
  using SendEvent = Status (*)(Display*, ::Window, Bool, long, XEvent*);
  using Flush = int (*)(Display*);
  static const auto intern = reinterpret_cast<InternAtom>(x11_function("XInternAtom"));
  static const auto root_of = reinterpret_cast<RootWindow>(x11_function("XDefaultRootWindow"));
  static const auto send = reinterpret_cast<SendEvent>(x11_function("XSendEvent"));
  static const auto flush = reinterpret_cast<Flush>(x11_function("XFlush"));
  if (!intern || !root_of || !send || !flush) return false;
  Display* d = info.info.x11.display;
  const ::Window w = info.info.x11.window, root = root_of(d);

  // A window manager that follows EWMH names its own window on the root window, and lists
  // the request among what it supports.
  long wm = 0;
  if (long_property(d, root, intern(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, &wm, 1) != 1)
    return false;
  const Atom request = intern(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  long supported[1024];
  const int n =
      long_property(d, root, intern(d, "_NET_SUPPORTED", False), XA_ATOM, supported, 1024);
  // An empty or unreadable list has n == 0, which makes the search fail and ends here, before any
  // waiting.
  if (std::find(supported, supported + n, static_cast<long>(request)) == supported + n)
    return false;

  const Atom extents = intern(d, "_NET_FRAME_EXTENTS", False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = request;
  e.xclient.format = 32;
  // The request goes to the root window with these two masks because the window manager listens
  // there for them.
  send(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  flush(d);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // The property is read at least once, even with wait_ms at 0, and a value already present is
  // accepted at once.
  do {
    long v[4];  // left, right, top, bottom
    // All four values must be there. They are stored as top, left, bottom, right: {2, 3, 24, 4}
    // becomes {24, 2, 4, 3}.
    if (long_property(d, w, extents, XA_CARDINAL, v, 4) == 4) {
      *out = {int(v[2]), int(v[0]), int(v[3]), int(v[1])};
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

namespace {
// The connection belongs to SDL and must not be closed by the caller. Gives nullptr when the
// window runs on another video system, such as Wayland.
Display* display_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
}  // namespace

// Density from the screen's width in pixels and millimetres: 1920 pixels over 508 mm give 1920 *
// 25.4 / 508 = 96. Zero means unknown.
float x11_screen_dpi(SDL_Window* window) {
  Display* d = display_of(window);
  using ScreenOf = int (*)(Display*);
  using Measure = int (*)(Display*, int);
  static const auto screen_of = reinterpret_cast<ScreenOf>(x11_function("XDefaultScreen"));
  static const auto width = reinterpret_cast<Measure>(x11_function("XDisplayWidth"));
  static const auto width_mm = reinterpret_cast<Measure>(x11_function("XDisplayWidthMM"));
  if (!d || !screen_of || !width || !width_mm) return 0;
  const int screen = screen_of(d), mm = width_mm(d, screen);
  // A server may report no physical size, so the division is guarded.
  return mm > 0 ? static_cast<float>(width(d, screen)) * 25.4f / static_cast<float>(mm) : 0;
}

float x11_xft_dpi(SDL_Window* window) {
  Display* d = display_of(window);
  if (!d) return 0;
  using GetDefault = char* (*)(Display*, const char*, const char*);
  static const auto get_default = reinterpret_cast<GetDefault>(x11_function("XGetDefault"));
  if (!get_default) return 0;
  // Reads the Xft.dpi resource of the user's X settings. The string belongs to Xlib and must not
  // be freed; text that is not a number yields 0, the same as a missing entry.
  const char* dpi = get_default(d, "Xft", "dpi");
  return dpi ? std::strtof(dpi, nullptr) : 0;
}

// --- the clipboard's picture ---------------------------------------------------------------------
struct X11PictureClipboard::Xlib {
  // The order of these pointers must match the initializer list in get(), which fills them by
  // position.
  Atom (*intern)(Display*, const char*, Bool);
  ::Window (*root_of)(Display*);
  ::Window (*create)(Display*, ::Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                     unsigned long);
  int (*destroy)(Display*, ::Window);
  int (*set_owner)(Display*, Atom, ::Window, Time);
  ::Window (*owner)(Display*, Atom);
  int (*change)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
  Status (*send)(Display*, ::Window, Bool, long, XEvent*);
  int (*flush)(Display*);
  // Both size limits are in 4-byte units; the extended one is 0 when the server lacks support for
  // big requests.
  long (*max_request)(Display*);
  long (*extended_max_request)(Display*);
  XErrorHandler (*set_error_handler)(XErrorHandler);
  int (*sync)(Display*, Bool);

  // Every function, or nullptr when the loaded libX11 lacks one (or none is loaded).
  static const Xlib* get() {
    static const Xlib x{
        reinterpret_cast<decltype(intern)>(x11_function("XInternAtom")),
        reinterpret_cast<decltype(root_of)>(x11_function("XDefaultRootWindow")),
        reinterpret_cast<decltype(create)>(x11_function("XCreateSimpleWindow")),
        reinterpret_cast<decltype(destroy)>(x11_function("XDestroyWindow")),
        reinterpret_cast<decltype(set_owner)>(x11_function("XSetSelectionOwner")),
        reinterpret_cast<decltype(owner)>(x11_function("XGetSelectionOwner")),
        reinterpret_cast<decltype(change)>(x11_function("XChangeProperty")),
        reinterpret_cast<decltype(send)>(x11_function("XSendEvent")),
        reinterpret_cast<decltype(flush)>(x11_function("XFlush")),
        reinterpret_cast<decltype(max_request)>(x11_function("XMaxRequestSize")),
        reinterpret_cast<decltype(extended_max_request)>(x11_function("XExtendedMaxRequestSize")),
        reinterpret_cast<decltype(set_error_handler)>(x11_function("XSetErrorHandler")),
        reinterpret_cast<decltype(sync)>(x11_function("XSync")),
    };
    // All or nothing: the class's methods call through the table without checking single pointers.
    const bool whole = x.intern && x.root_of && x.create && x.destroy && x.set_owner && x.owner &&
                       x.change && x.send && x.flush && x.max_request && x.extended_max_request &&
                       x.set_error_handler && x.sync;
    return whole ? &x : nullptr;
  }
};

// Gives nullptr unless there is an X11 window, a complete function table and a new window to own
// the selection.
std::unique_ptr<X11PictureClipboard> X11PictureClipboard::open(SDL_Window* window) {
  Display* d = display_of(window);
  const Xlib* x = Xlib::get();
  if (!d || !x) return nullptr;
  std::unique_ptr<X11PictureClipboard> c(new X11PictureClipboard);
  c->x_ = x;
  c->display_ = d;
  // A 1x1 window that is never mapped here. It is made on SDL's own connection, so its events
  // arrive through SDL.
  c->window_ = x->create(d, x->root_of(d), 0, 0, 1, 1, 0, 0, 0);
  if (!c->window_) return nullptr;
  c->clipboard_ = x->intern(d, "CLIPBOARD", False);
  c->targets_ = x->intern(d, "TARGETS", False);
  c->png_type_ = x->intern(d, "image/png", False);
  return c;
}

// Must run while SDL's connection is still open, since display_ is only borrowed.
X11PictureClipboard::~X11PictureClipboard() {
  Display* d = static_cast<Display*>(display_);
  if (!window_) return;
  x_->destroy(d, window_);  // the selection goes with its owner
  x_->flush(d);
}

// Takes over the PNG bytes and claims the clipboard. Returns nothing on success, otherwise a
// message saying why it failed.
std::optional<std::string> X11PictureClipboard::offer(std::vector<uint8_t> png) {
  Display* d = static_cast<Display*>(display_);
  // The bytes go in one property change: within the largest request the server takes (in
  // 4-byte units), less the request's own header.
  const long units = std::max(x_->extended_max_request(d), x_->max_request(d));
  // For a limit of 65535 units, the most accepted is 65535 * 4 - 64 = 262076 bytes. A refusal
  // comes before png_ changes, so an earlier picture stays on offer.
  if (static_cast<long>(png.size()) > units * 4 - 64)
    return "the picture (" + std::to_string(png.size()) +
           " bytes) is larger than the X server takes";
  png_ = std::move(png);
  x_->set_owner(d, clipboard_, window_, CurrentTime);
  // XSetSelectionOwner does not report whether the claim took effect, so the owner is read back
  // from the server.
  owns_ = x_->owner(d, clipboard_) == window_;
  x_->flush(d);
  if (!owns_) return std::string("the X server gave the clipboard to no one");
  return std::nullopt;
}

// Needs SDL's system window messages, which SDL 2 leaves off until SDL_SYSWMEVENT is enabled.
void X11PictureClipboard::handle(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = msg.msg.x11.event;
  Display* d = static_cast<Display*>(display_);
  // SDL's own windows share this connection, so both the window and the selection must match.
  if (e.type == SelectionClear && e.xselectionclear.window == window_ &&
      e.xselectionclear.selection == clipboard_) {
    owns_ = false;  // another program has the clipboard now
    png_.clear();
    return;
  }
  if (e.type != SelectionRequest || e.xselectionrequest.owner != window_) return;
  const XSelectionRequestEvent& r = e.xselectionrequest;
  // The asking program may be gone already: the X error that its window is no more is its own
  // matter, not the end of this one (Xlib's own handler would end the process).
  x_->sync(d, False);
  // The error handler is shared by the whole process. The sync before this line lets errors from
  // earlier requests reach the previous handler.
  const XErrorHandler before = x_->set_error_handler([](Display*, XErrorEvent*) { return 0; });
  // A client of the oldest conventions names no property: the target's name is its property.
  Atom property = r.property != None ? r.property : r.target;
  // A property of None in the answer is a refusal; it is still sent, so the asking program is not
  // left waiting.
  if (!owns_ || r.selection != clipboard_) {
    property = None;
  } else if (r.target == targets_) {
    // Format 32 data is handed to Xlib as longs, and the count of 2 below is in items, not bytes.
    const long offered[] = {static_cast<long>(targets_), static_cast<long>(png_type_)};
    x_->change(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
               reinterpret_cast<const unsigned char*>(offered), 2);
  } else if (r.target == png_type_) {
    // Format 8 makes the count a byte count; offer() has already limited the picture to what fits
    // one request.
    x_->change(d, r.requestor, property, png_type_, 8, PropModeReplace, png_.data(),
               static_cast<int>(png_.size()));
  } else {
    property = None;  // no text, no other picture format
  }
  XEvent answer{};
  // The fields repeat the request so that the asking program can match the answer to it. It is
  // sent after the property is written, because it tells that program to read it.
  answer.xselection.type = SelectionNotify;
  answer.xselection.display = d;
  answer.xselection.requestor = r.requestor;
  answer.xselection.selection = r.selection;
  answer.xselection.target = r.target;
  answer.xselection.property = property;
  answer.xselection.time = r.time;
  x_->send(d, r.requestor, False, NoEventMask, &answer);
  // Waits until the server has handled the change and the answer, so an error from a vanished
  // window arrives while the silent handler is still in place.
  x_->sync(d, False);
  x_->set_error_handler(before);
}
