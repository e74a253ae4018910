// dom_keys.h: the PC keyboard as the browser reports it.
//
// Offers dom_key_code: the key code (machine/keypad.h) of a KeyboardEvent.code, which names a
// key by its place on the keyboard ("KeyQ" is the key left of W on every layout), as the
// window's scancodes do; and dom_key_names, every name the page knows.
// Calls nothing.
#pragma once

#include <string_view>
#include <vector>

// 0 for a key the emulator does not read.
int dom_key_code(std::string_view code);

std::vector<std::string_view> dom_key_names();
