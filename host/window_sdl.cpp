// window_sdl.cpp: the screen in an SDL2 window, and the PC keyboard read from its key events.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/system.h"
#include "host/window.h"
#include "machine/keypad.h"

// --- keys --------------------------------------------------------------------------------------
// Every PC key the calculator keypads, the ON key (Backslash) and the hotkeys use, by the
// position SDL reports; the key code is the PC's set-1 make code (96..111 for the E0 keys).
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
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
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

// --- the window --------------------------------------------------------------------------------
// A tap shorter than this (a synthetic key event, or a very quick finger) is held this long,
// so that the periodic service and the calculator's keypad scan, which look at the state only
// a few times per 1/120 s, still see it.
constexpr uint64_t MIN_HOLD_MS = 50;
constexpr uint64_t REFRESH_NS = 1'000'000'000 / 60;
constexpr uint64_t REFRESH_SLACK_NS = 1'000'000;  // a period that wakes a little early still shows

struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint64_t last_pump_ms = ~uint64_t{0};
  uint64_t next_refresh_ns = 0;
  bool held[KB_KEYS] = {};
  uint64_t pressed_at_ms[KB_KEYS] = {};
  bool release_pending[KB_KEYS] = {};

  ~Sdl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // SDL_Quit is not called: it unloads the X libraries, whose memory a leak check at exit
    // could then no longer name; the connection to the display goes with the process.
  }
};

// The largest whole scale at which the frame fills no more than three quarters of the desktop.
static int initial_scale() {
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return 2;
  const int s = std::min(dm.w * 3 / 4 / SCREEN_W, dm.h * 3 / 4 / SCREEN_H);
  return s < 1 ? 1 : s;
}

std::unique_ptr<Window> Window::open(const std::string& title, std::string* why) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are host/system.cpp's
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
  std::unique_ptr<Window> w(new Window);
  w->sdl_ = std::make_unique<Sdl>();
  Sdl& s = *w->sdl_;
  const int scale = initial_scale();
  s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              SCREEN_W * scale, SCREEN_H * scale, SDL_WINDOW_RESIZABLE);
  if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (s.renderer) {
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, SCREEN_W, SCREEN_H);
  }
  if (!s.texture) {
    *why = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(s.window, SCREEN_W, SCREEN_H);
  SDL_RenderSetLogicalSize(s.renderer, SCREEN_W, SCREEN_H);
  SDL_RenderSetIntegerScale(s.renderer, SDL_TRUE);
  return w;
}

Window::~Window() = default;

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
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) *close_requested = true;
        // Key releases while another window has the focus never arrive here.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          for (int k = 0; k < KB_KEYS; ++k) {
            if (s.held[k]) up(k);
          }
        }
        break;
      case SDL_KEYDOWN: {
        const int code = window_key_code(e.key.keysym.scancode);
        if (e.key.repeat || code == 0) break;
        s.release_pending[code] = false;
        if (!s.held[code]) {
          s.held[code] = true;
          s.pressed_at_ms[code] = now_ms;
          on_key(code, true);
        }
        break;
      }
      case SDL_KEYUP: {
        const int code = window_key_code(e.key.keysym.scancode);
        if (code == 0 || !s.held[code]) break;
        if (now_ms - s.pressed_at_ms[code] < MIN_HOLD_MS) {
          s.release_pending[code] = true;
        } else {
          up(code);
        }
        break;
      }
      default:
        break;
    }
  }
}

void Window::release_keys() {
  for (bool& h : sdl_->held) h = false;
  for (bool& p : sdl_->release_pending) p = false;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(sdl_->window, title.c_str()); }

// 6-bit DAC levels to 8 bits: 0 stays black, 63 becomes full white.
static uint32_t argb(const PaletteEntry& p) {
  auto c = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return 0xFF000000u | (c(p.r) << 16) | (c(p.g) << 8) | c(p.b);
}

void Window::present(const uint8_t* frame, const PaletteEntry* palette) {
  Sdl& s = *sdl_;
  const uint64_t now = host_now_ns();
  if (now + REFRESH_SLACK_NS < s.next_refresh_ns) return;
  // Keep to a steady 60 a second; after a long pause (the monitor, a slow host) start afresh.
  s.next_refresh_ns =
      (now > s.next_refresh_ns + REFRESH_NS) ? now + REFRESH_NS : s.next_refresh_ns + REFRESH_NS;

  std::array<uint32_t, 256> colour;
  for (int i = 0; i < 256; ++i) colour[i] = argb(palette[i]);
  void* pixels;
  int pitch;
  if (SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < SCREEN_H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < SCREEN_W; ++x) row[x] = colour[frame[y * SCREEN_W + x]];
  }
  SDL_UnlockTexture(s.texture);
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}
