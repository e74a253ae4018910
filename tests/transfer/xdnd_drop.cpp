// xdnd_drop: drops files on an X window as a file manager does, through the XDND protocol
// (version 5), for the window tests: the window's program sees an ordinary drop.
//
//   xdnd_drop WINDOW FILE...    WINDOW: the id xdotool gives; the files as absolute paths
//
//   source                          target
//   XdndEnter (text/uri-list)  ->
//   XdndPosition (its middle)  ->
//                              <-   XdndStatus (accepted)
//   XdndDrop                   ->
//                              <-   SelectionRequest: the uri-list
//   SelectionNotify            ->
//                              <-   XdndFinished
// Exit status 0 once the target said it finished, 1 when it refused or was silent for 5 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr long XDND_VERSION = 5;

struct Atoms {
  Atom enter, position, status, drop, finished, selection, copy, uri_list;
  explicit Atoms(Display* d)
      : enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        uri_list(XInternAtom(d, "text/uri-list", False)) {}
};

// Format 32 means five longs to Xlib, even where a long has 64 bits; the low 32 bits of each go
// out. The empty event mask sends the message to the client that created the window, whatever
// events it has selected.
void send_message(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW FILE...\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xdnd_drop: no display\n");
    return 1;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const Atoms a(d);
  std::string uris;
  for (int i = 2; i < argc; ++i) uris += std::string("file://") + argv[i] + "\r\n";

  // Never mapped: the window only owns the selection and is the address to which the target sends
  // its answers.
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, a.selection, source, CurrentTime);
  XWindowAttributes wa;
  XGetWindowAttributes(d, target, &wa);
  int x = 0, y = 0;
  Window child;
  // XdndPosition carries root coordinates, while half the width and height are relative to the
  // target.
  XTranslateCoordinates(d, target, DefaultRootWindow(d), wa.width / 2, wa.height / 2, &x, &y,
                        &child);

  // 5 << 24 is 0x05000000: the version in the top byte, and bit 0 clear, which says that the types
  // offered fit in the three values that follow.
  send_message(d, target, a.enter, static_cast<long>(source), XDND_VERSION << 24,
               static_cast<long>(a.uri_list), 0, 0);
  // x goes in the high 16 bits and y in the low ones: (300, 200) is sent as 0x012C00C8.
  send_message(d, target, a.position, static_cast<long>(source), 0,
               (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(a.copy));

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polled, because XNextEvent blocks until an event comes and would hold the program past the
  // deadline when the target is silent.
  while (std::chrono::steady_clock::now() < until) {
    if (!XPending(d)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage && e.xclient.message_type == a.status) {
      if (!(e.xclient.data.l[1] & 1)) {
        std::fprintf(stderr, "xdnd_drop: the window does not take the drop\n");
        return 1;
      }
      send_message(d, target, a.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
    } else if (e.type == SelectionRequest) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.display = d;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      // None tells the requestor that the conversion was refused; it stands for a request in a
      // type other than the uri-list.
      reply.xselection.property = None;
      if (r.target == a.uri_list) {
        // The data must be in the property before SelectionNotify goes out, because the requestor
        // reads it on that event.
        XChangeProperty(d, r.requestor, r.property, a.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()),
                        static_cast<int>(uris.size()));
        reply.xselection.property = r.property;
      }
      XSendEvent(d, r.requestor, False, NoEventMask, &reply);
      XFlush(d);
    } else if (e.type == ClientMessage && e.xclient.message_type == a.finished) {
      // Closing the connection destroys the source window and gives up the selection, so it waits
      // for the target to be done with both.
      XCloseDisplay(d);
      return 0;
    }
  }
  std::fprintf(stderr, "xdnd_drop: the window never finished the drop\n");
  return 1;
}
