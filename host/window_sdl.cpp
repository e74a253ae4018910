// window_sdl.cpp: the screen in an SDL2 window, and the PC keyboard read from its key events.
//
// The 320 by 200 frame is scaled by a whole number with sharp (nearest) pixels and kept at
// its aspect ratio, with black bars where the window's shape differs. Keys are taken by their
// physical position (SDL scancode), so the keypad layout is the same on every keyboard layout.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/keyboard.h"
#include "host/system.h"
#include "host/video.h"

static SDL_Window* window;
static SDL_Renderer* renderer;
static SDL_Texture* texture;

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

// Called by kb_update, which the keypad port runs at every read: draining SDL's queue asks
// the X server, so it is done at most once per millisecond.
// A tap shorter than this (a synthetic key event, or a very quick finger) is held this long,
// so that the periodic service and the calculator's keypad scan, which look at the state only
// a few times per 1/120 s, still see it.
constexpr uint64_t MIN_HOLD_MS = 50;
static uint64_t pressed_at_ms[KB_KEYS];
static bool release_pending[KB_KEYS];

static void key_down(int code, uint64_t now_ms) {
  if (code <= 0 || code >= KB_KEYS) return;
  release_pending[code] = false;
  if (!_kb_key[code]) pressed_at_ms[code] = now_ms;
  kb_press(code);
}

static void key_up(int code, uint64_t now_ms) {
  if (code <= 0 || code >= KB_KEYS) return;
  if (now_ms - pressed_at_ms[code] < MIN_HOLD_MS) {
    release_pending[code] = true;
  } else {
    kb_release(code);
  }
}

static void release_due_keys(uint64_t now_ms) {
  for (int k = 0; k < KB_KEYS; ++k) {
    if (release_pending[k] && now_ms - pressed_at_ms[k] >= MIN_HOLD_MS) {
      release_pending[k] = false;
      kb_release(k);
    }
  }
}

void video_pump_events() {
  if (!window) return;
  static uint64_t last_ms = ~uint64_t{0};
  const uint64_t now_ms = SDL_GetTicks64();
  if (now_ms == last_ms) return;
  last_ms = now_ms;
  release_due_keys(now_ms);

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        host_request_quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) host_request_quit();
        // Key releases while another window has the focus never arrive here.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          for (bool& p : release_pending) p = false;
          kb_release_all();
        }
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat) key_down(window_key_code(e.key.keysym.scancode), now_ms);
        break;
      case SDL_KEYUP:
        key_up(window_key_code(e.key.keysym.scancode), now_ms);
        break;
      default:
        break;
    }
  }
}

// --- window --------------------------------------------------------------------------------------
static void window_close() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

// The largest whole scale at which the frame fills no more than three quarters of the desktop.
static int initial_scale() {
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return 2;
  const int s = std::min(dm.w * 3 / 4 / SCREEN_W, dm.h * 3 / 4 / SCREEN_H);
  return s < 1 ? 1 : s;
}

bool window_open(const char* title, const char** why) {
  if (window) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are host/system.cpp's
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Without a display SDL would open its invisible offscreen driver, and probing Wayland
  // prints complaints of its own; neither is a window anybody sees.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    *why = "no display: DISPLAY is not set";
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *why = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    *why = "no display to open a window on";
    SDL_Quit();
    return false;
  }
  const int scale = initial_scale();
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_W * scale,
                            SCREEN_H * scale, SDL_WINDOW_RESIZABLE);
  if (window) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                SCREEN_W, SCREEN_H);
  }
  if (!texture) {
    *why = SDL_GetError();
    window_close();
    return false;
  }
  SDL_SetWindowMinimumSize(window, SCREEN_W, SCREEN_H);
  SDL_RenderSetLogicalSize(renderer, SCREEN_W, SCREEN_H);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  // At exit the window goes with the connection to the display; SDL_Quit is not called then,
  // because it unloads the X libraries, whose memory a leak check could no longer name.
  return true;
}

bool window_is_open() { return window != nullptr; }

void window_title(const char* title) { SDL_SetWindowTitle(window, title); }

// 6-bit DAC levels to 8 bits: 0 stays black, 63 becomes full white.
static uint32_t argb(const PaletteEntry& p) {
  auto c = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return 0xFF000000u | (c(p.r) << 16) | (c(p.g) << 8) | c(p.b);
}

void window_show(const uint8_t* frame, const PaletteEntry* palette) {
  std::array<uint32_t, 256> colour;
  for (int i = 0; i < 256; ++i) colour[i] = argb(palette[i]);

  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < SCREEN_H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < SCREEN_W; ++x) row[x] = colour[frame[y * SCREEN_W + x]];
  }
  SDL_UnlockTexture(texture);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}
