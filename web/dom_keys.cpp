// dom_keys.cpp: KeyboardEvent.code names to the PC's key codes, row by row of a US keyboard.
#include "web/dom_keys.h"

#include "machine/keypad.h"

namespace {

// Translates browser key names to key codes through one constant table, which both functions scan
// from the top. A name stands for a physical key, not for the character it types: "KeyQ" is the
// key right of Tab even where the layout prints another letter on it. Supporting another key takes
// one more row; lookup and listing both follow from it.
struct DomKey {
  const char* code;
  KeyCode key;
};

// Names must stay unique, because the lookup stops at the first match and a second row with the
// same name would never be reached. Row order does not affect what a lookup returns, but it is the
// order in which dom_key_names() lists them.
constexpr DomKey DOM_KEYS[] = {
    // function row
    {"Escape", KEY_ESC},
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F3", KEY_F3},
    {"F4", KEY_F4},
    {"F5", KEY_F5},
    {"F6", KEY_F6},
    {"F7", KEY_F7},
    {"F8", KEY_F8},
    {"F9", KEY_F9},
    {"F10", KEY_F10},
    {"F11", KEY_F11},
    {"F12", KEY_F12},
    {"PrintScreen", KEY_SYSRQ},
    {"ScrollLock", KEY_SCROLLLOCK},
    {"Pause", KEY_PAUSE},
    // digit row
    {"Backquote", KEY_GRAVE},
    {"Digit1", KEY_1},
    {"Digit2", KEY_2},
    {"Digit3", KEY_3},
    {"Digit4", KEY_4},
    {"Digit5", KEY_5},
    {"Digit6", KEY_6},
    {"Digit7", KEY_7},
    {"Digit8", KEY_8},
    {"Digit9", KEY_9},
    {"Digit0", KEY_0},
    {"Minus", KEY_MINUS},
    {"Equal", KEY_EQUAL},
    {"Backspace", KEY_BACKSPACE},
    // top letter row; Backslash is also the key left of Enter on ISO keyboards
    {"Tab", KEY_TAB},
    {"KeyQ", KEY_Q},
    {"KeyW", KEY_W},
    {"KeyE", KEY_E},
    {"KeyR", KEY_R},
    {"KeyT", KEY_T},
    {"KeyY", KEY_Y},
    {"KeyU", KEY_U},
    {"KeyI", KEY_I},
    {"KeyO", KEY_O},
    {"KeyP", KEY_P},
    {"BracketLeft", KEY_LEFTBRACE},
    {"BracketRight", KEY_RIGHTBRACE},
    {"Backslash", KEY_BACKSLASH},
    // home letter row
    {"CapsLock", KEY_CAPSLOCK},
    {"KeyA", KEY_A},
    {"KeyS", KEY_S},
    {"KeyD", KEY_D},
    {"KeyF", KEY_F},
    {"KeyG", KEY_G},
    {"KeyH", KEY_H},
    {"KeyJ", KEY_J},
    {"KeyK", KEY_K},
    {"KeyL", KEY_L},
    {"Semicolon", KEY_SEMICOLON},
    {"Quote", KEY_APOSTROPHE},
    {"Enter", KEY_ENTER},
    // bottom letter row
    {"ShiftLeft", KEY_LEFTSHIFT},
    {"KeyZ", KEY_Z},
    {"KeyX", KEY_X},
    {"KeyC", KEY_C},
    {"KeyV", KEY_V},
    {"KeyB", KEY_B},
    {"KeyN", KEY_N},
    {"KeyM", KEY_M},
    {"Comma", KEY_COMMA},
    {"Period", KEY_DOT},
    {"Slash", KEY_SLASH},
    {"ShiftRight", KEY_RIGHTSHIFT},
    // space row
    {"ControlLeft", KEY_LEFTCTRL},
    {"AltLeft", KEY_LEFTALT},
    {"Space", KEY_SPACE},
    {"ControlRight", KEY_RIGHTCTRL},
    // editing and cursor block
    {"Insert", KEY_INSERT},
    {"Delete", KEY_DELETE},
    {"Home", KEY_HOME},
    {"End", KEY_END},
    {"PageUp", KEY_PAGEUP},
    {"PageDown", KEY_PAGEDOWN},
    {"ArrowUp", KEY_UP},
    {"ArrowDown", KEY_DOWN},
    {"ArrowLeft", KEY_LEFT},
    {"ArrowRight", KEY_RIGHT},
    // numeric keypad
    {"NumLock", KEY_NUMLOCK},
    {"NumpadDivide", KEY_KPSLASH},
    {"NumpadMultiply", KEY_KPASTERISK},
    {"NumpadSubtract", KEY_KPMINUS},
    {"Numpad7", KEY_KP7},
    {"Numpad8", KEY_KP8},
    {"Numpad9", KEY_KP9},
    {"NumpadAdd", KEY_KPPLUS},
    {"Numpad4", KEY_KP4},
    {"Numpad5", KEY_KP5},
    {"Numpad6", KEY_KP6},
    {"Numpad1", KEY_KP1},
    {"Numpad2", KEY_KP2},
    {"Numpad3", KEY_KP3},
    {"NumpadEnter", KEY_KPENTER},
    {"Numpad0", KEY_KP0},
    {"NumpadDecimal", KEY_KPDOT},
};

}  // namespace

// Gives the key code for an exact, case-sensitive name: "Digit0" gives KEY_0 and "Numpad0" gives
// KEY_KP0, while "digit0" matches nothing.
int dom_key_code(std::string_view code) {
  for (const DomKey& k : DOM_KEYS) {
    // Compares length and content, so the caller's text needs no terminating zero and a mere
    // prefix such as "F1" does not match "F12".
    if (code == k.code) return k.key;
  }
  // Zero reports a name that is not in the table, the empty one included, so no row may use a key
  // whose code is 0.
  return 0;
}

// The views point at the table's string literals, which last as long as the program, so they may
// outlive the returned vector.
std::vector<std::string_view> dom_key_names() {
  std::vector<std::string_view> names;
  for (const DomKey& k : DOM_KEYS) names.emplace_back(k.code);
  return names;
}
