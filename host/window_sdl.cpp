// window_sdl.cpp: the calculator in an SDL2 window, the PC keyboard read from its key events
// and the drawn keypad from its mouse events; the menus, dialogs and side area drawn by the
// ImGui layer over it.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "display/geometry.h"
#include "host/file_chooser.h"
#include "host/imgui_layer.h"
#include "host/system.h"
#include "host/window.h"
#include "host/x11.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "view/scene.h"
#include "view/typed_keys.h"

// --- keys --------------------------------------------------------------------------------------
// Every PC key the calculator keypads, the ON key (Backslash) and the hotkeys use, by the
// position SDL reports; the key code is the PC's set-1 make code (96..111 for the E0 keys, the
// Linux input codes 99 and 119 for Print Screen and Pause).
struct ScanKey {
  SDL_Scancode scancode;
  KeyCode key;
};

constexpr ScanKey SCAN_KEYS[] = {
    // function row
    {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},
    {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},
    {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_PRINTSCREEN, KEY_SYSRQ},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_PAUSE, KEY_PAUSE},
    // digit row
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {SDL_SCANCODE_1, KEY_1},
    {SDL_SCANCODE_2, KEY_2},
    {SDL_SCANCODE_3, KEY_3},
    {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5},
    {SDL_SCANCODE_6, KEY_6},
    {SDL_SCANCODE_7, KEY_7},
    {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    // top letter row
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},  // the same key as ISO keyboards report it
    // home letter row
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    // bottom letter row
    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
    {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_N, KEY_N},
    {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_DOT},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    // space row
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
    {SDL_SCANCODE_LALT, KEY_LEFTALT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
    // editing and cursor block (E0 keys)
    {SDL_SCANCODE_INSERT, KEY_INSERT},
    {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_HOME, KEY_HOME},
    {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_PAGEUP, KEY_PAGEUP},
    {SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
    {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    // numeric keypad
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, KEY_KPSLASH},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
    {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
    {SDL_SCANCODE_KP_7, KEY_KP7},
    {SDL_SCANCODE_KP_8, KEY_KP8},
    {SDL_SCANCODE_KP_9, KEY_KP9},
    {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
    {SDL_SCANCODE_KP_4, KEY_KP4},
    {SDL_SCANCODE_KP_5, KEY_KP5},
    {SDL_SCANCODE_KP_6, KEY_KP6},
    {SDL_SCANCODE_KP_1, KEY_KP1},
    {SDL_SCANCODE_KP_2, KEY_KP2},
    {SDL_SCANCODE_KP_3, KEY_KP3},
    {SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
    {SDL_SCANCODE_KP_0, KEY_KP0},
    {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},
};

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> make_key_of_scancode() {
  std::array<uint8_t, SDL_NUM_SCANCODES> t{};
  for (const ScanKey& k : SCAN_KEYS) t[k.scancode] = k.key;
  return t;
}
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> KEY_OF_SCANCODE = make_key_of_scancode();

// The key code for an SDL scancode; 0 for a key the emulator does not read.
int window_key_code(int scancode) {
  return (scancode >= 0 && scancode < SDL_NUM_SCANCODES) ? KEY_OF_SCANCODE[scancode] : 0;
}

int window_scancode_named(std::string_view name) {
  const SDL_Scancode code = SDL_GetScancodeFromName(std::string(name).c_str());
  return code == SDL_SCANCODE_UNKNOWN ? 0 : code;
}

// With keys as typed: whether the key is read by the text it types (a character of the layout,
// Shift or AltGr with it) rather than by its position. Backslash stays the ON key; Ctrl, Alt
// and the keypad's keys type nothing the calculator is given.
static bool types_character(const SDL_Keysym& k) {
  if (k.scancode == SDL_SCANCODE_BACKSLASH || (k.mod & (KMOD_CTRL | KMOD_LALT | KMOD_GUI)))
    return false;
  return k.sym >= ' ' && k.sym != SDLK_DELETE && !(k.sym & SDLK_SCANCODE_MASK);
}

// --- the window ----------------------------------------------------------------------------------
static Rect intersection(const Rect& a, const Rect& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::min(a.right(), b.right()) - x, std::min(a.bottom(), b.bottom()) - y};
}

// The smallest rectangle holding both; an empty one adds nothing.
static Rect bounding(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

constexpr uint64_t REFRESH_NS = 1'000'000'000 / 60;
constexpr uint64_t REFRESH_SLACK_NS = 1'000'000;  // a period that wakes a little early still shows
// ImGui frames go on this long after input reached the layer (hover highlights, a click's
// release), then stop until the next.
constexpr uint64_t UI_AWAKE_NS = 500'000'000;
constexpr Size FALLBACK_DESKTOP{1024, 768};
constexpr uint64_t ROOM_FRESH_NS = 250'000'000;
// How long a window manager may take to say how wide its frame will be.
constexpr int FRAME_WAIT_MS = 1000;
constexpr int MIN_SIDE_WIDTH = 320;  // a side area narrower than this would be of no use

struct Window::Sdl {
  SDL_Window* window = nullptr;
  const KeypadLayout* pad = nullptr;
  std::vector<std::span<const uint8_t>> pc_keys;  // of each key of the pad
  std::optional<Painter> painter;
  std::optional<Scene> scene;
  int lcd_offset = 0, lcd_width = 0;  // the LCD's first pixel in the frame, and its width
  bool keypad = false, help = false, paused = false;
  std::optional<size_t> hovered;
  int mouse_code = 0;  // the PC key of the drawn key the mouse holds down
  // Keys as typed: the last key down was read by its position, so the text it types is not
  // (the keypad's digits); the Shift down and not yet passed on, 2nd if it comes up alone.
  bool typed = false, text_by_position = true;
  int shift_alone = 0;
  // The user's key map, and the PC key held for each PC key of it held down.
  std::vector<KeyMapping> key_map;
  int mapped_held[SDL_NUM_SCANCODES] = {};
  // The picture on the desktop's clipboard, once one was put there.
  std::unique_ptr<X11PictureClipboard> clipboard;

  uint64_t last_pump_ms = ~uint64_t{0};
  uint64_t next_refresh_ns = 0;
  bool held[KB_KEYS] = {};
  bool eaten[SDL_NUM_SCANCODES] = {};  // the letter of an Alt shortcut: its release stays here
  std::vector<std::string> dropped;    // files dropped since dropped_files() last took them
  std::vector<std::pair<std::string, std::string>> cut_by_nul;  // x11_names_cut_by_nul

  // The ImGui layer and what it shows.
  std::unique_ptr<ImguiLayer> ui;
  std::vector<Menu> menus;
  bool bar = true;
  int side_w = 0, side_min_h = 0;
  int side_asked_w = 0, side_asked_min_h = 0;  // as set_side_area was given them, at 96 dpi
  int scale_before_side = 0;  // the calculator's scale before the side area made it smaller
  SideDraw side_draw;
  bool keep = false;
  uint64_t ui_until_ns = 0;
  bool layer_dirty = true;      // the strip or the side area lost its pixels
  std::vector<Rect> ui_drawn;   // where the last ImGui frame drew, in the window
  bool mouse_on_layer = false;  // the pointer was over the strip, the side area or a popup
  // The picture's sources, as the last present gave them.
  const uint8_t* frame_in = nullptr;
  const PaletteEntry* palette_in = nullptr;
  const uint8_t* held_in = nullptr;

  // The desktop's file chooser while it is open.
  std::unique_ptr<FileChooser> chooser;
  Choose chooser_kind = Choose::Open;
  std::string chooser_title, chooser_start;
  std::function<void(std::vector<std::string>)> chooser_then;

  ~Sdl() {
    chooser.reset();
    clipboard.reset();
    ui.reset();
    if (window) SDL_DestroyWindow(window);
    // SDL_Quit is not called: it unloads the X libraries, whose memory a leak check at exit
    // could then no longer name; the connection to the display goes with the process.
  }

  Size face(bool with_keypad, int scale) const { return face_size(lcd_width, with_keypad, scale); }
  int least_scale(bool with_keypad) const {
    return with_keypad ? MIN_SCALE_WITH_KEYPAD : MIN_SCALE;
  }
  bool frame_view() const { return scene->view() == View::Frame; }

  // --- geometry ---
  int bar_h() const { return ui && bar ? ui->bar_height() : 0; }
  Size extra() const { return {side_w, bar_h()}; }
  Size size_now() const {
    Size s{};
    SDL_GetWindowSize(window, &s.w, &s.h);
    return s;
  }
  Rect calc_rect(Size win) const {
    return {0, bar_h(), std::max(0, win.w - side_w), std::max(0, win.h - bar_h())};
  }
  Rect side_rect(Size win) const {
    return side_w > 0 ? Rect{win.w - side_w, bar_h(), side_w, std::max(0, win.h - bar_h())}
                      : Rect{};
  }
  bool on_layer(int x, int y) const {
    const Size win = size_now();
    return (ui && ui->popup_open()) || y < bar_h() || side_rect(win).contains(x, y);
  }
  // The calculator's part of the window at a scale in the view it has.
  Size calc_size(int scale, bool with_keypad) const {
    if (frame_view()) return {SCREEN_W * scale, SCREEN_H * scale};
    return face(with_keypad, std::max(scale, least_scale(with_keypad)));
  }
  // The window is at least as wide as the menu bar's titles (a large UI size over a small
  // calculator), the calculator centred in it.
  int bar_width = 0;
  Size with_extra(Size calc) const {
    return {std::max(calc.w + extra().w, bar ? bar_width : 0),
            std::max(calc.h, side_min_h) + extra().h};
  }

  Rect usable() const {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display, &r) == 0 && r.w > 0 && r.h > 0)
      return {r.x, r.y, r.w, r.h};
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(display, &dm) == 0) return {0, 0, dm.w, dm.h};
    return {0, 0, FALLBACK_DESKTOP.w, FALLBACK_DESKTOP.h};
  }
  // The window manager's frame: SDL's once it has seen it; before, the one asked of the window
  // manager before the window was first shown (host/x11.h).
  Borders borders() const {
    Borders b;
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {};
    return sdl_knows_frame(b) ? b : asked_frame;
  }
  static bool sdl_knows_frame(const Borders& b) { return b.top || b.left || b.bottom || b.right; }
  Borders asked_frame{};
  // Where the window was last put, and the position SDL was given for it (which SDL reports
  // until the window manager has moved it there); moved by its user when it is elsewhere.
  Point placed{-1, -1}, asked_at{-1, -1};
  bool where_put() const {
    Point at{};
    SDL_GetWindowPosition(window, &at.x, &at.y);
    return at == placed || at == asked_at;
  }
  // Puts the window's inside at `at`. Until SDL has seen the frame it moves the window as if it
  // had none, and the window manager then puts the frame's corner where it was asked.
  void move_to(Point at) {
    Borders sdl{};
    if (SDL_GetWindowBordersSize(window, &sdl.top, &sdl.left, &sdl.bottom, &sdl.right) != 0)
      sdl = {};
    const bool unseen = !sdl_knows_frame(sdl);
    asked_at = {at.x - (unseen ? asked_frame.left : 0), at.y - (unseen ? asked_frame.top : 0)};
    SDL_SetWindowPosition(window, asked_at.x, asked_at.y);
    placed = at;
  }
  Size room() const {
    const Rect u = usable();
    const Borders b = borders();
    return {u.w - b.left - b.right, u.h - b.top - b.bottom};
  }
  // The same, asked of the X server at most a few times a second (a menu asks in every frame).
  mutable Size room_seen{};
  mutable uint64_t room_seen_ns = 0;
  Size room_lately() const {
    const uint64_t now = host_now_ns();
    if (room_seen_ns == 0 || now - room_seen_ns > ROOM_FRESH_NS) {
      room_seen = room();
      room_seen_ns = now;
    }
    return room_seen;
  }

  // The largest scale that fits the desktop in the view the window has: the calculator with
  // the keypad when it fits (else the LCD alone), the frame at most three quarters of it.
  StartSize fitting(bool want_keypad) const {
    if (frame_view()) {
      const Size r = room();
      const int quarter = std::min(r.w * 3 / 4 / SCREEN_W, r.h * 3 / 4 / SCREEN_H);
      const int fits = largest_scale({SCREEN_W, SCREEN_H}, extra(), r, MAX_WINDOW_SCALE);
      return {std::max(1, std::min(quarter, fits)), false};
    }
    return start_size(lcd_width, want_keypad && painter.has_value(), extra(), room(),
                      MAX_WINDOW_SCALE);
  }

  void set_minimum() {
    const Size least =
        with_extra(frame_view() ? Size{SCREEN_W, SCREEN_H} : face(keypad, least_scale(keypad)));
    SDL_SetWindowMinimumSize(window, least.w, least.h);
  }

  // Sizes the window to the calculator at a scale. A window that shrinks, or that stands where
  // it was put, is centred on the desktop again; one its user moved is only moved back where it
  // would reach past an edge.
  void size_to(int scale) {
    set_minimum();
    const Size before = size_now();
    const Size size = with_extra(calc_size(scale, keypad));
    SDL_SetWindowSize(window, size.w, size.h);
    if (size.w < before.w || size.h < before.h || where_put())
      move_to(place_window(size, usable(), borders()));
    else
      keep_on_screen(size);
    scene->set_size(calc_size_of(size), keypad);
    layer_dirty = true;
  }
  Size calc_size_of(Size win) const {
    const Rect c = calc_rect(win);
    return {c.w, c.h};
  }
  void keep_on_screen(Size size) {
    const Rect u = usable();
    const Borders b = borders();
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    const int right = u.right() - b.right, bottom = u.bottom() - b.bottom;
    const int nx = std::max(u.x + b.left, std::min(x, right - size.w));
    const int ny = std::max(u.y + b.top, std::min(y, bottom - size.h));
    if (nx != x || ny != y) move_to({nx, ny});
  }
  // The start's size, centred on the desktop.
  void fit_and_centre(int asked_scale, bool want_keypad) {
    const StartSize start = asked_scale
                                ? StartSize{asked_scale, want_keypad && painter && !frame_view()}
                                : fitting(want_keypad);
    keypad = start.keypad;
    set_minimum();
    const Size size = with_extra(calc_size(start.scale, keypad));
    SDL_SetWindowSize(window, size.w, size.h);
    move_to(place_window(size, usable(), borders()));
    scene->set_size(calc_size_of(size), keypad);
    layer_dirty = true;
  }

  // The largest scale at which the view the window has fits the desktop with the bar and the
  // side area; the least scale of the view where none does.
  int largest_fitting() const {
    const Size one = frame_view() ? Size{SCREEN_W, SCREEN_H} : face(keypad, 1);
    return std::max(largest_scale(one, extra(), room(), MAX_WINDOW_SCALE),
                    frame_view() ? 1 : least_scale(keypad));
  }

  // The key map's keys for a PC key pressed (by its name, or by place the character it types
  // without Shift); nullptr where it maps none.
  const TypedKeys* mapped_key(const SDL_Keysym& k) const {
    for (const KeyMapping& m : key_map)
      if (m.scancode == k.scancode) return &m.keys;
    if (typed || (k.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE)))
      return nullptr;
    // SDL names a letter's key by its small letter: Q and q both stand for the Q key here.
    for (const KeyMapping& m : key_map) {
      const char32_t c =
          m.character >= 'A' && m.character <= 'Z' ? m.character - 'A' + 'a' : m.character;
      if (c && static_cast<SDL_Keycode>(c) == k.sym) return &m.keys;
    }
    return nullptr;
  }
  // The keys a character typed presses: the key map's, else those that type it.
  TypedKeys typed_keys_of(char32_t c) const {
    for (const KeyMapping& m : key_map)
      if (m.character == c) return m.keys;
    return typed_keys(*pad, c);
  }

  void show_keypad(bool on);
  // The help overlay's text as large as the layer's.
  void ui_scale_to_painter() {
    if (painter && ui)
      painter->set_ui_scale({ui->display_scale(), static_cast<float>(ui->ui_size()) / 100});
  }
  void wake() { ui_until_ns = host_now_ns() + UI_AWAKE_NS; }
  void compose();
  const MenuItem* alt_item(const std::vector<MenuItem>& items, char key) const;
  void poll_chooser();
  void ask_typed_path(Choose kind, const std::string& title, const std::string& start,
                      std::function<void(std::vector<std::string>)> then);
};

// --- a display that goes away ----------------------------------------------------------------------
// When the X server ends (or its connection breaks), Xlib calls its I/O error handler and then
// ends the process, which would lose the calculator. Ours runs the front end's handler first
// (host/x11.h).
namespace {
std::function<void()> display_lost;

int on_x_io_error(void*) {
  static bool once;
  if (!once) {
    once = true;
    if (display_lost) display_lost();
  }
  std::fflush(nullptr);
  _exit(1);
}

void catch_display_loss() {
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  if (auto set = reinterpret_cast<SetIoErrorHandler>(x11_function("XSetIOErrorHandler")))
    set(on_x_io_error);
}
}  // namespace

void Window::on_display_lost(std::function<void()> handler) { display_lost = std::move(handler); }

std::unique_ptr<Window> Window::open(const std::string& title, const WindowOptions& options,
                                     std::string* why) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are host/system.cpp's
  // Without a display SDL would open its invisible offscreen driver, and probing Wayland
  // prints complaints of its own; neither is a window anybody sees.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    *why = "no display: DISPLAY is not set";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = SDL_GetError();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    *why = "no display to open a window on";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The picture is drawn at the window's size and only its changed rectangles are sent; on X11
  // they go straight to the server, which costs far less than a renderer's whole frame.
  if (driver && std::strcmp(driver, "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  std::unique_ptr<Window> w(new Window);
  w->sdl_ = std::make_unique<Sdl>();
  Sdl& s = *w->sdl_;
  s.pad = keypad_layout(CALC);
  if (!s.pad) {
    *why = "no keypad for the TI-" + std::to_string(CALC);
    return nullptr;
  }
  for (const PadKey& k : s.pad->keys) s.pc_keys.push_back(pc_keys_of(*s.pad, k));
  const LcdShape& shape = lcd_shape();
  s.lcd_offset = shape.first_pixel();
  s.lcd_width = shape.width;

  Result<Painter> painter = Painter::open();
  if (painter.ok()) {
    s.painter.emplace(std::move(painter.value()));
  } else {
    std::fprintf(stderr, "zelkora: no keypad and no help (%s): the LCD alone\n",
                 painter.error().c_str());
  }
  s.typed = options.typed;
  s.scene.emplace(options.frame ? View::Frame : View::Calculator, *s.pad,
                  s.painter ? &*s.painter : nullptr);

  // Made hidden, sized and placed for the desktop, then shown; once the window manager has
  // framed it, its frame is known and the size is checked again.
  const Size first = s.face(false, 1);
  s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              first.w, first.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!s.window) {
    *why = SDL_GetError();
    return nullptr;
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // a drop's X event, before SDL decodes its names
  std::string no_layer;
  s.ui = ImguiLayer::open(s.window, &no_layer);
  if (!s.ui) std::fprintf(stderr, "zelkora: no menus (%s)\n", no_layer.c_str());
  if (s.ui && options.ui_size != s.ui->ui_size()) s.ui->set_ui_size(options.ui_size);
  s.ui_scale_to_painter();
  const bool want_keypad = options.keypad && !options.frame;
  // The frame is asked of the window manager before the size is chosen, so that the window fits
  // with it from the first picture on.
  FrameExtents frame;
  if (driver && std::strcmp(driver, "x11") == 0 &&
      x11_frame_extents(s.window, FRAME_WAIT_MS, &frame))
    s.asked_frame = {frame.top, frame.left, frame.bottom, frame.right};
  s.fit_and_centre(options.scale, want_keypad);
  SDL_ShowWindow(s.window);
  const Borders b = s.borders();
  if (!options.scale && Sdl::sdl_knows_frame(b)) s.fit_and_centre(0, want_keypad);
  if (!SDL_GetWindowSurface(s.window)) {
    *why = SDL_GetError();
    return nullptr;
  }
  if (driver && std::strcmp(driver, "x11") == 0) catch_display_loss();
  return w;
}

Window::~Window() = default;

// Num Lock: the window grows by the keypad (at the scale it has where that fits, else at the
// largest that does) or shrinks to the LCD.
void Window::Sdl::show_keypad(bool on) {
  if (!painter || frame_view()) return;
  hovered.reset();
  int scale = std::max(scene->scale(), least_scale(on));
  if (on) {
    const int fits = largest_scale(face(true, 1), extra(), room(), MAX_WINDOW_SCALE);
    if (fits >= MIN_SCALE_WITH_KEYPAD) scale = std::min(scale, fits);
  }
  keypad = on;
  size_to(scale);
}

const MenuItem* Window::Sdl::alt_item(const std::vector<MenuItem>& items, char key) const {
  for (const MenuItem& item : items) {
    if ((item.enabled && !item.enabled()) || (item.shown && !item.shown())) continue;
    if (item.alt_key && std::tolower(static_cast<unsigned char>(item.alt_key)) == key && item.act)
      return &item;
    if (const MenuItem* found = alt_item(item.submenu, key)) return found;
  }
  return nullptr;
}

void Window::pump(const KeyEvent& on_key, bool* close_requested) {
  Sdl& s = *sdl_;
  // Draining SDL's queue asks the X server, so it is done at most once per millisecond.
  const uint64_t now_ms = SDL_GetTicks64();
  if (now_ms == s.last_pump_ms) return;
  s.last_pump_ms = now_ms;
  s.poll_chooser();

  auto down = [&](int code) {
    if (s.held[code]) return false;
    s.held[code] = true;
    on_key(code, true);
    return true;
  };
  auto up = [&](int code) {
    if (!s.held[code]) return;
    s.held[code] = false;
    on_key(code, false);
  };
  const int bar = s.bar_h();

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: *close_requested = true; break;
      case SDL_WINDOWEVENT:
        if (s.ui) s.ui->feed(e);
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: *close_requested = true; break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases while another window has the focus never arrive here.
            for (int k = 0; k < KB_KEYS; ++k) up(k);
            for (int& m : s.mapped_held) m = 0;
            s.mouse_code = 0;
            s.shift_alone = 0;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            s.scene->set_size(s.calc_size_of({e.window.data1, e.window.data2}), s.keypad);
            s.layer_dirty = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            s.scene->redraw();
            s.layer_dirty = true;
            break;
          case SDL_WINDOWEVENT_LEAVE:
            s.hovered.reset();
            if (s.mouse_on_layer) s.wake();
            s.mouse_on_layer = false;
            break;
          default: break;
        }
        break;
      case SDL_KEYDOWN: {
        if (s.ui && s.ui->wants_keyboard()) {
          s.ui->feed(e);
          s.wake();
          break;
        }
        // Escape closes an open menu, and the calculator never sees it.
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && s.ui && s.ui->menu_open()) {
          s.ui->close_menus();
          s.eaten[e.key.keysym.scancode] = true;
          s.wake();
          break;
        }
        // The text this key types follows it (an Alt shortcut's letter is no text).
        if (s.typed) s.text_by_position = !types_character(e.key.keysym);
        const SDL_Keymod mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
        const SDL_Keycode sym = e.key.keysym.sym;
        if ((mod & KMOD_ALT) && !(mod & (KMOD_CTRL | KMOD_GUI)) && sym >= 'a' && sym <= 'z') {
          const MenuItem* item = nullptr;
          for (const Menu& m : s.menus) {
            if ((item = s.alt_item(m.items, static_cast<char>(sym)))) break;
          }
          if (item) {
            s.eaten[e.key.keysym.scancode] = true;
            if (!e.key.repeat) item->act();
            s.wake();  // what the item changed shows (a tick, a pane's field that takes the keys)
            break;
          }
        }
        // Alt+Enter: the full screen, or the window again; the calculator's ENTER sees nothing.
        if ((mod & KMOD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
          s.eaten[e.key.keysym.scancode] = true;
          if (!e.key.repeat) set_full_screen(!full_screen());
          s.wake();
          break;
        }
        // A key of the user's key map presses its calculator keys in either mode, and types
        // no text of its own.
        if (const TypedKeys* mapped = s.mapped_key(e.key.keysym)) {
          s.text_by_position = true;
          if (e.key.repeat) break;
          if (s.shift_alone) down(std::exchange(s.shift_alone, 0));  // 2nd held over it
          const auto key_of = [&](int i) {
            const CalcKey* k = find_calc_key(CALC, mapped->keys[static_cast<size_t>(i)]);
            return k ? pc_key_of(CALC, *k) : 0;
          };
          if (mapped->count == 1) {
            const int key = key_of(0);
            if (key && down(key)) s.mapped_held[e.key.keysym.scancode] = key;
          } else {
            for (int i = 0; i < mapped->count; ++i) {
              const int key = key_of(i);
              if (key && !s.held[key]) on_key(key, true), on_key(key, false);
            }
          }
          break;
        }
        const int code = window_key_code(e.key.keysym.scancode);
        if (s.typed && !e.key.repeat) {
          if (!s.text_by_position) break;
          if (code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT) {
            s.shift_alone = code;
            break;
          }
          if (s.shift_alone) down(std::exchange(s.shift_alone, 0));  // 2nd held over this key
        }
        if (!e.key.repeat && code != 0) down(code);
        break;
      }
      case SDL_KEYUP: {
        if (s.ui) s.ui->feed(e);
        if (s.eaten[e.key.keysym.scancode]) {
          s.eaten[e.key.keysym.scancode] = false;
          break;
        }
        if (const int held = std::exchange(s.mapped_held[e.key.keysym.scancode], 0)) {
          up(held);
          break;
        }
        const int code = window_key_code(e.key.keysym.scancode);
        if (code != 0 && code == s.shift_alone) {
          s.shift_alone = 0;
          if (down(code)) up(code);
        } else if (code != 0) {
          up(code);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (s.ui && s.ui->wants_keyboard()) {
          s.ui->feed(e);
        } else if (s.typed && !s.text_by_position) {
          s.shift_alone = 0;  // Shift typed a character: no 2nd
          for (std::string_view text = e.text.text; !text.empty();) {
            size_t n;
            const char32_t c = decode_utf8(text, &n);
            text.remove_prefix(n);
            const TypedKeys t = c ? s.typed_keys_of(c) : TypedKeys{};
            for (int i = 0; i < t.count; ++i) {
              const CalcKey* k = find_calc_key(CALC, t.keys[static_cast<size_t>(i)]);
              const int key = k ? pc_key_of(CALC, *k) : 0;
              if (key && !s.held[key]) on_key(key, true), on_key(key, false);
            }
          }
        }
        break;
      case SDL_TEXTEDITING:
        if (s.ui && s.ui->wants_keyboard()) s.ui->feed(e);
        break;
      case SDL_MOUSEMOTION: {
        const bool layer = s.on_layer(e.motion.x, e.motion.y);
        if (layer || s.mouse_on_layer) s.wake();
        s.mouse_on_layer = layer;
        s.hovered = layer ? std::nullopt : s.scene->key_at(e.motion.x, e.motion.y - bar);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (s.ui && s.mouse_on_layer) {
          s.ui->feed(e);
          s.wake();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A right click while a menu is open closes it, as on any desktop, and does no more.
        if (e.button.button == SDL_BUTTON_RIGHT && s.ui && s.ui->menu_open()) {
          s.ui->close_menus();
          s.wake();
          break;
        }
        if (s.ui && s.on_layer(e.button.x, e.button.y)) {
          s.ui->feed(e);
          s.wake();
          break;
        }
        if (e.button.button == SDL_BUTTON_RIGHT && s.ui) {
          s.ui->open_context_menu();
          s.wake();
        } else if (e.button.button == SDL_BUTTON_LEFT && s.mouse_code == 0) {
          const std::optional<size_t> key = s.scene->key_at(e.button.x, e.button.y - bar);
          if (key && !s.pc_keys[*key].empty()) {
            s.mouse_code = s.pc_keys[*key][0];
            down(s.mouse_code);
          }
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (s.ui) s.ui->feed(e);
        if (e.button.button == SDL_BUTTON_LEFT && s.mouse_code != 0) {
          up(s.mouse_code);
          s.mouse_code = 0;
        }
        break;
      case SDL_SYSWMEVENT:
        if (e.syswm.msg) {
          for (auto& cut : x11_names_cut_by_nul(*e.syswm.msg))
            s.cut_by_nul.push_back(std::move(cut));
          if (s.clipboard) s.clipboard->handle(*e.syswm.msg);
        }
        break;
      case SDL_DROPFILE:
      case SDL_DROPTEXT:  // SDL hands over the name's memory either way
        if (e.drop.file) {
          const auto cut = std::find_if(s.cut_by_nul.begin(), s.cut_by_nul.end(),
                                        [&](const auto& c) { return c.first == e.drop.file; });
          if (e.type == SDL_DROPFILE && cut != s.cut_by_nul.end()) {
            std::fprintf(stderr, "drop refused: %s: a name with a NUL byte (%%00) in it\n",
                         cut->second.c_str());
            s.cut_by_nul.erase(cut);
          } else if (e.type == SDL_DROPFILE) {
            s.dropped.emplace_back(e.drop.file);
          }
          SDL_free(e.drop.file);
        }
        break;
      case SDL_DROPCOMPLETE: s.cut_by_nul.clear(); break;
      default: break;
    }
  }
}

std::vector<std::string> Window::dropped_files() { return std::exchange(sdl_->dropped, {}); }

void Window::release_keys() {
  for (bool& h : sdl_->held) h = false;
  sdl_->mouse_code = 0;
}

void Window::set_title(const std::string& title) {
  SDL_SetWindowTitle(sdl_->window, title.c_str());
  x11_plain_title(sdl_->window, title.c_str());
}

int Window::scale() const { return sdl_->scene->scale(); }

void Window::present(const uint8_t* frame, const PaletteEntry* palette, const uint8_t* held) {
  sdl_->frame_in = frame;
  sdl_->palette_in = palette;
  sdl_->held_in = held;
  sdl_->compose();
}

void Window::refresh() {
  if (sdl_->frame_in) sdl_->compose();
}

// The calculator's picture goes to the window where it changed; while the ImGui layer is
// awake its frame is drawn over it, the strip and the side area. Only the rectangles drawn are
// sent: a menu open over a running calculator costs what the menu covers.
void Window::Sdl::compose() {
  const uint64_t now = host_now_ns();
  if (now + REFRESH_SLACK_NS < next_refresh_ns) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  const Size win{surface->w, surface->h};
  const Rect calc = calc_rect(win);
  if (scene->picture().width != calc.w || scene->picture().height != calc.h) {
    scene->set_size({calc.w, calc.h}, keypad);
    layer_dirty = true;
    ui_drawn.clear();
  }

  KeypadState keys;
  for (size_t i = 0; i < pc_keys.size() && i < MAX_KEYS; ++i) {
    keys.held[i] = std::any_of(pc_keys[i].begin(), pc_keys[i].end(),
                               [&](uint8_t c) { return held_in[c] != 0; });
  }
  keys.hovered = hovered;
  const SceneInput in{{frame_in + lcd_offset, lcd_width, SCREEN_W},
                      frame_in,
                      Palette(palette_in, 256),
                      keys,
                      help,
                      paused};
  std::vector<Rect> redraw = scene->update(in);  // in the calculator's part of the window
  const bool ui_now = ui && (keep || layer_dirty || now < ui_until_ns || ui->popup_open());
  if (!ui_now && ui_drawn.empty() && redraw.empty()) return;

  // Keep to a steady 60 a second; after a long pause (the monitor, a slow host) start afresh.
  next_refresh_ns =
      (now > next_refresh_ns + REFRESH_NS) ? now + REFRESH_NS : next_refresh_ns + REFRESH_NS;
  const Rect side = side_rect(win);
  // What ImGui drew over the calculator in the last frame is the calculator's again, and so is
  // what it draws now, before it draws over that.
  auto over_calculator = [&](const std::vector<Rect>& drawn) {
    for (const Rect& d : drawn) {
      const Rect r = intersection(d, calc);
      if (!r.empty()) redraw.push_back({r.x - calc.x, r.y - calc.y, r.w, r.h});
    }
  };
  over_calculator(ui_drawn);
  ui_drawn.clear();
  // The layer goes over one rectangle holding all it drew, the strip and the side area, once:
  // every pixel there is fresh from the calculator's picture or the strip's background first.
  Rect layer_box;
  if (ui_now) {
    ui->frame(win, {&menus, bar, side, &side_draw});
    ui->render();
    ui_drawn = ui->drawn();
    layer_box = bounding({0, 0, win.w, calc.y}, side);
    for (const Rect& d : ui_drawn) layer_box = bounding(layer_box, d);
    layer_box = intersection(layer_box, {0, 0, win.w, win.h});
    over_calculator({layer_box});
  }

  const Picture& p = scene->picture();
  SDL_Surface* picture =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba*>(p.pixels.data()), p.width, p.height, 32,
                                         p.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!picture) return;
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  std::vector<SDL_Rect> rects;
  for (const Rect& r : redraw) {
    SDL_Rect from{r.x, r.y, r.w, r.h}, to{r.x + calc.x, r.y + calc.y, r.w, r.h};
    SDL_BlitSurface(picture, &from, surface, &to);
    rects.push_back(to);
  }
  SDL_FreeSurface(picture);
  if (ui_now) {
    const Uint32 background = SDL_MapRGB(surface->format, 0x24, 0x24, 0x24);
    const SDL_Rect strip{0, 0, win.w, calc.y};
    SDL_FillRect(surface, &strip, background);
    rects.push_back(strip);
    if (!side.empty()) {
      const SDL_Rect r{side.x, side.y, side.w, side.h};
      SDL_FillRect(surface, &r, background);
      rects.push_back(r);
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    ui->composite(surface, layer_box);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    rects.push_back({layer_box.x, layer_box.y, layer_box.w, layer_box.h});
  }
  if (!rects.empty())
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  layer_dirty = false;
  if (ui) {
    for (const std::function<void()>& act : ui->take_chosen()) act();
    // The bar's titles took another width: the window widens to show them all, or gives back
    // what it took for them.
    if (ui_now && ui->bar_needs() != bar_width && bar) {
      bar_width = ui->bar_needs();
      if ((win.w < bar_width || win.w > with_extra(calc_size(scene->scale(), keypad)).w) &&
          !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP))
        size_to(scene->scale());
    }
  }
}

// --- views ---------------------------------------------------------------------------------------
bool Window::help_shown() const { return sdl_->help; }
void Window::show_help(bool on) { sdl_->help = on && sdl_->painter; }
bool Window::keys_typed() const { return sdl_->typed; }
void Window::set_keys_typed(bool on) {
  sdl_->typed = on;
  sdl_->shift_alone = 0;
  sdl_->text_by_position = true;
}

void Window::set_key_map(const KeyMap& map) {
  sdl_->key_map = map.mappings;
  for (int& m : sdl_->mapped_held) m = 0;
}

// --- the clipboard -------------------------------------------------------------------------------
std::string Window::clipboard_text() const {
  // While the picture is ours SDL would ask this very window for text, and wait for an answer
  // that the loop it waits in cannot give.
  if (sdl_->clipboard && sdl_->clipboard->owns()) return "";
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

std::optional<std::string> Window::copy_picture(std::vector<uint8_t> png) {
  Sdl& s = *sdl_;
  if (!s.clipboard) s.clipboard = X11PictureClipboard::open(s.window);
  if (!s.clipboard) return std::string("no X display to put a picture on the clipboard of");
  return s.clipboard->offer(std::move(png));
}

void Window::show_paused(bool on) { sdl_->paused = on; }
bool Window::keypad_shown() const { return sdl_->keypad; }
void Window::show_keypad(bool on) {
  if (on != sdl_->keypad) sdl_->show_keypad(on);
}
bool Window::frame_view() const { return sdl_->frame_view(); }

void Window::set_frame_view(bool on) {
  Sdl& s = *sdl_;
  if (on == s.frame_view()) return;
  s.hovered.reset();
  s.scene.emplace(on ? View::Frame : View::Calculator, *s.pad, s.painter ? &*s.painter : nullptr);
  const StartSize fit = s.fitting(true);
  s.keypad = fit.keypad;
  s.size_to(fit.scale);
}

bool Window::full_screen() const {
  return (SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::set_full_screen(bool on) {
  if (on == full_screen()) return;
  SDL_SetWindowFullscreen(sdl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  sdl_->layer_dirty = true;
}

void Window::set_scale(int scale) {
  Sdl& s = *sdl_;
  s.size_to(std::clamp(scale, s.frame_view() ? 1 : s.least_scale(s.keypad), MAX_WINDOW_SCALE));
}

std::vector<int> Window::scales() const {
  const Sdl& s = *sdl_;
  const Size room = s.room_lately();
  std::vector<int> out;
  const int least = s.frame_view() ? 1 : s.least_scale(s.keypad);
  for (int n = least; n <= MAX_WINDOW_SCALE; ++n) {
    const Size size = s.with_extra(s.calc_size(n, s.keypad));
    if ((size.w <= room.w && size.h <= room.h) || n == s.scene->scale()) out.push_back(n);
  }
  return out;
}

// --- the ImGui layer -----------------------------------------------------------------------------
void Window::set_menus(std::vector<Menu> menus) {
  sdl_->menus = std::move(menus);
  sdl_->layer_dirty = true;
}

void Window::add_menu_item(const std::string& menu, MenuItem item) {
  Sdl& s = *sdl_;
  auto m =
      std::find_if(s.menus.begin(), s.menus.end(), [&](const Menu& x) { return x.title == menu; });
  if (m == s.menus.end()) m = s.menus.insert(s.menus.end(), Menu{menu, {}});
  m->items.push_back(std::move(item));
  s.layer_dirty = true;
}

bool Window::menu_bar_shown() const { return sdl_->bar && sdl_->ui; }

void Window::show_menu_bar(bool on) {
  Sdl& s = *sdl_;
  if (!s.ui || on == s.bar) return;
  const Size before = s.size_now();
  const int h = s.ui->bar_height();
  s.bar = on;
  s.set_minimum();
  const Size size{before.w, before.h + (on ? h : -h)};
  SDL_SetWindowSize(s.window, size.w, size.h);
  s.keep_on_screen(size);
  s.scene->set_size(s.calc_size_of(size), s.keypad);
  s.layer_dirty = true;
}

int Window::ui_size() const { return sdl_->ui ? sdl_->ui->ui_size() : 100; }

void Window::set_ui_size(int percent) {
  Sdl& s = *sdl_;
  if (!s.ui || percent == s.ui->ui_size()) return;
  s.ui->set_ui_size(percent);
  s.ui_scale_to_painter();
  s.scene->redraw();
  // The side area at its new width, and the window sized again for it and the bar's strip.
  if (s.side_w > 0) { set_side_area(s.side_asked_w, std::move(s.side_draw), s.side_asked_min_h); }
  if (full_screen()) {
    s.layer_dirty = true;  // the calculator takes what the strip leaves (compose)
  } else {
    s.size_to(std::min(s.scene->scale(), s.largest_fitting()));  // a larger bar may not fit
  }
  s.wake();
}

void Window::set_side_area(int width, SideDraw draw, int min_height) {
  Sdl& s = *sdl_;
  s.side_asked_w = width;
  s.side_asked_min_h = min_height;
  // The panes' sizes are for 96 dpi; the layer draws them larger on a dense display.
  if (s.ui) {
    width = static_cast<int>(static_cast<float>(width) * s.ui->scale());
    min_height = static_cast<int>(static_cast<float>(min_height) * s.ui->scale());
  }
  // No wider than the desktop leaves beside the calculator at its least scale.
  const int least_w = s.calc_size(s.frame_view() ? 1 : s.least_scale(s.keypad), s.keypad).w;
  const int w =
      width > 0 && draw ? std::max(MIN_SIDE_WIDTH, std::min(width, s.room().w - least_w)) : 0;
  const bool opens = w > 0 && s.side_w == 0, closes = w == 0 && s.side_w > 0;
  s.side_w = w;
  // No taller than the desktop either: on a small one the panes scroll.
  s.side_min_h = w > 0 ? std::max(0, std::min(min_height, s.room().h - s.bar_h())) : 0;
  s.side_draw = std::move(draw);
  int scale = s.scene->scale();
  if (closes && s.scale_before_side > 0) {
    scale = s.scale_before_side;
    s.scale_before_side = 0;
  }
  if (w > 0) {
    const int fits = s.largest_fitting();
    if (fits < scale) {
      if (opens) s.scale_before_side = scale;
      scale = fits;
    }
  }
  if (opens || closes || scale != s.scene->scale() || s.size_now().h < s.with_extra({0, 0}).h) {
    s.size_to(scale);
  } else {
    s.set_minimum();
  }
  s.layer_dirty = true;
}

void Window::keep_drawing(bool on) {
  sdl_->keep = on;
  sdl_->layer_dirty = true;
}

bool Window::ui_has_keyboard() const { return sdl_->ui && sdl_->ui->wants_keyboard(); }

void Window::ask(const std::string& question, std::vector<std::string> answers,
                 std::function<void(int)> then) {
  if (!sdl_->ui) {
    then(-1);
    return;
  }
  sdl_->ui->ask(question, std::move(answers), std::move(then));
  sdl_->wake();
}

// --- choosing files ------------------------------------------------------------------------------
std::string Window::file_chooser() const { return zenity_available() ? "zenity" : "typed"; }

void Window::Sdl::ask_typed_path(Choose kind, const std::string& title, const std::string& start,
                                 std::function<void(std::vector<std::string>)> then) {
  const std::string how = kind == Choose::Folder ? "the folder's path" : "the file's path";
  ui->ask_path(
      title + "\nType " + how + " (~ is your home folder):", start,
      [kind](const std::string& p) { return check_typed_path(kind, p); },
      [kind, then](std::vector<std::string> paths) {
        for (std::string& p : paths) p = typed_path(p);
        if (!paths.empty()) {
          std::error_code error;
          const std::filesystem::path chosen = std::filesystem::absolute(paths[0], error);
          if (!error)
            set_file_chooser_last_folder((kind == Choose::Folder ? chosen : chosen.parent_path())
                                             .lexically_normal()
                                             .string());
        }
        then(std::move(paths));
      });
  wake();
}

bool Window::choose_file(Choose kind, const std::string& title, const std::string& start,
                         std::function<void(std::vector<std::string>)> then) {
  Sdl& s = *sdl_;
  if (s.chooser || (s.ui && s.ui->dialog_open())) return false;
  if (zenity_available()) {
    s.chooser = FileChooser::start(kind, title, start);
    if (s.chooser) {
      s.chooser_kind = kind;
      s.chooser_title = title;
      s.chooser_start = start;
      s.chooser_then = std::move(then);
      return true;
    }
  }
  if (!s.ui) return false;
  s.ask_typed_path(kind, title, start, std::move(then));
  return true;
}

// The desktop's chooser gave its answer; one that could not show itself gives way to the
// typed path.
void Window::Sdl::poll_chooser() {
  if (!chooser) return;
  std::optional<FileChooser::Outcome> out = chooser->poll();
  if (!out) return;
  chooser.reset();
  auto then = std::move(chooser_then);
  if (out->failed && ui) {
    ask_typed_path(chooser_kind, chooser_title, chooser_start, std::move(then));
  } else {
    then(std::move(out->paths));
  }
}
