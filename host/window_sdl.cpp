// window_sdl.cpp: the calculator in an SDL2 window, the PC keyboard read from its key events
// and the drawn keypad from its mouse events.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "display/geometry.h"
#include "host/system.h"
#include "host/window.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "window/scene.h"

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

// --- the window --------------------------------------------------------------------------------------
// A tap shorter than this (a synthetic key event, a quick click or a very quick finger) is
// held this long, so that the periodic service and the calculator's keypad scan, which look at
// the state only a few times per 1/120 s, still see it.
constexpr uint64_t MIN_HOLD_MS = 50;
constexpr uint64_t REFRESH_NS = 1'000'000'000 / 60;
constexpr uint64_t REFRESH_SLACK_NS = 1'000'000;  // a period that wakes a little early still shows

struct Window::Sdl {
  SDL_Window* window = nullptr;
  const KeypadLayout* pad = nullptr;
  std::vector<std::span<const uint8_t>> pc_keys;  // of each key of the pad
  std::optional<Painter> painter;
  std::optional<Scene> scene;
  int lcd_offset = 0, lcd_width = 0;  // the LCD's first pixel in the frame, and its width
  bool keypad = false, help = false;
  std::optional<size_t> hovered;
  int mouse_code = 0;  // the PC key of the drawn key the mouse holds down

  uint64_t last_pump_ms = ~uint64_t{0};
  uint64_t next_refresh_ns = 0;
  bool held[KB_KEYS] = {};
  uint64_t pressed_at_ms[KB_KEYS] = {};
  bool release_pending[KB_KEYS] = {};

  ~Sdl() {
    if (window) SDL_DestroyWindow(window);
    // SDL_Quit is not called: it unloads the X libraries, whose memory a leak check at exit
    // could then no longer name; the connection to the display goes with the process.
  }

  Size face(bool with_keypad, int scale) const { return face_size(lcd_width, with_keypad, scale); }
  int least_scale(bool with_keypad) const { return with_keypad ? MIN_SCALE_WITH_KEYPAD : MIN_SCALE; }
  void show_keypad(bool on);
};

// The frame view's start: the largest whole scale at which the frame fills no more than three
// quarters of the desktop.
static int frame_start_scale(Size desktop) {
  return std::max(1, std::min(desktop.w * 3 / 4 / SCREEN_W, desktop.h * 3 / 4 / SCREEN_H));
}

std::unique_ptr<Window> Window::open(const std::string& title, const WindowOptions& options, std::string* why) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are host/system.cpp's
  // Without a display SDL would open its invisible offscreen driver, and probing Wayland
  // prints complaints of its own; neither is a window anybody sees.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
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
  if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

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
    std::fprintf(stderr, "zelkora: no keypad and no help (%s): the LCD alone\n", painter.error().c_str());
  }
  const View view = options.frame ? View::Frame : View::Calculator;
  s.scene.emplace(view, *s.pad, s.painter ? &*s.painter : nullptr);
  s.keypad = options.keypad && s.painter && view == View::Calculator;

  SDL_DisplayMode dm;
  const Size desktop = SDL_GetDesktopDisplayMode(0, &dm) == 0 ? Size{dm.w, dm.h} : Size{1024, 768};
  Size size, least;
  if (view == View::Frame) {
    const int scale = options.scale ? options.scale : frame_start_scale(desktop);
    size = {SCREEN_W * scale, SCREEN_H * scale};
    least = {SCREEN_W, SCREEN_H};
  } else {
    const int scale = options.scale ? options.scale : start_scale(s.lcd_width, s.keypad, desktop);
    size = s.face(s.keypad, std::max(scale, s.least_scale(s.keypad)));
    least = s.face(s.keypad, s.least_scale(s.keypad));
  }
  s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                              SDL_WINDOW_RESIZABLE);
  if (!s.window || !SDL_GetWindowSurface(s.window)) {
    *why = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(s.window, least.w, least.h);
  SDL_GetWindowSize(s.window, &size.w, &size.h);
  s.scene->set_size(size, s.keypad);
  return w;
}

Window::~Window() = default;

// Num Lock: the window grows by the keypad or shrinks to the LCD, at the scale it has.
void Window::Sdl::show_keypad(bool on) {
  if (!painter || scene->view() != View::Calculator) return;
  keypad = on;
  hovered.reset();
  const Size size = face(on, std::max(scene->scale(), least_scale(on)));
  const Size least = face(on, least_scale(on));
  SDL_SetWindowMinimumSize(window, least.w, least.h);
  SDL_SetWindowSize(window, size.w, size.h);
  scene->set_size(size, on);
}

void Window::pump(const KeyEvent& on_key, bool* close_requested) {
  Sdl& s = *sdl_;
  // Draining SDL's queue asks the X server, so it is done at most once per millisecond.
  const uint64_t now_ms = SDL_GetTicks64();
  if (now_ms == s.last_pump_ms) return;
  s.last_pump_ms = now_ms;

  auto up = [&](int code) {
    s.held[code] = false;
    s.release_pending[code] = false;
    on_key(code, false);
  };
  // A key goes down at once; it comes up no sooner than MIN_HOLD_MS after it went down.
  auto down = [&](int code) {
    s.release_pending[code] = false;
    if (s.held[code]) return false;
    s.held[code] = true;
    s.pressed_at_ms[code] = now_ms;
    on_key(code, true);
    return true;
  };
  auto let_go = [&](int code) {
    if (!s.held[code]) return;
    if (now_ms - s.pressed_at_ms[code] < MIN_HOLD_MS) {
      s.release_pending[code] = true;
    } else {
      up(code);
    }
  };
  for (int k = 0; k < KB_KEYS; ++k) {
    if (s.release_pending[k] && now_ms - s.pressed_at_ms[k] >= MIN_HOLD_MS) up(k);
  }

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        *close_requested = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            *close_requested = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases while another window has the focus never arrive here.
            for (int k = 0; k < KB_KEYS; ++k) {
              if (s.held[k]) up(k);
            }
            s.mouse_code = 0;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            s.scene->set_size({e.window.data1, e.window.data2}, s.keypad);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            s.scene->redraw();
            break;
          case SDL_WINDOWEVENT_LEAVE:
            s.hovered.reset();
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN: {
        const int code = window_key_code(e.key.keysym.scancode);
        if (e.key.repeat || code == 0 || !down(code)) break;
        if (code == KEY_PAUSE && s.painter) s.help = !s.help;
        if (code == KEY_NUMLOCK) s.show_keypad(!s.keypad);
        break;
      }
      case SDL_KEYUP: {
        const int code = window_key_code(e.key.keysym.scancode);
        if (code != 0) let_go(code);
        break;
      }
      case SDL_MOUSEMOTION:
        s.hovered = s.scene->key_at(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && s.mouse_code == 0) {
          const std::optional<size_t> key = s.scene->key_at(e.button.x, e.button.y);
          if (key && !s.pc_keys[*key].empty()) {
            s.mouse_code = s.pc_keys[*key][0];
            down(s.mouse_code);
          }
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && s.mouse_code != 0) {
          let_go(s.mouse_code);
          s.mouse_code = 0;
        }
        break;
      default:
        break;
    }
  }
}

void Window::release_keys() {
  for (bool& h : sdl_->held) h = false;
  for (bool& p : sdl_->release_pending) p = false;
  sdl_->mouse_code = 0;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(sdl_->window, title.c_str()); }

int Window::scale() const { return sdl_->scene->scale(); }

void Window::present(const uint8_t* frame, const PaletteEntry* palette, const uint8_t* held) {
  Sdl& s = *sdl_;
  const uint64_t now = host_now_ns();
  if (now + REFRESH_SLACK_NS < s.next_refresh_ns) return;
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (!surface) return;
  if (surface->w != s.scene->picture().width || surface->h != s.scene->picture().height) {
    s.scene->set_size({surface->w, surface->h}, s.keypad);
  }

  KeypadState keys;
  for (size_t i = 0; i < s.pc_keys.size() && i < MAX_KEYS; ++i) {
    keys.held[i] = std::any_of(s.pc_keys[i].begin(), s.pc_keys[i].end(), [&](uint8_t c) { return held[c] != 0; });
  }
  keys.hovered = s.hovered;
  const SceneInput in{{frame + s.lcd_offset, s.lcd_width, SCREEN_W}, frame, Palette(palette, 256), keys, s.help};
  const std::vector<Rect> changed = s.scene->update(in);
  if (changed.empty()) return;

  // Keep to a steady 60 a second; after a long pause (the monitor, a slow host) start afresh.
  s.next_refresh_ns =
      (now > s.next_refresh_ns + REFRESH_NS) ? now + REFRESH_NS : s.next_refresh_ns + REFRESH_NS;
  const Picture& p = s.scene->picture();
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba*>(p.pixels.data()), p.width, p.height, 32,
                                                            p.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!picture) return;
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  std::vector<SDL_Rect> rects;
  for (const Rect& r : changed) {
    SDL_Rect from{r.x, r.y, r.w, r.h}, to = from;
    SDL_BlitSurface(picture, &from, surface, &to);
    rects.push_back(to);
  }
  SDL_FreeSurface(picture);
  SDL_UpdateWindowSurfaceRects(s.window, rects.data(), static_cast<int>(rects.size()));
}
