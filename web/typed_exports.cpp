// typed_exports.cpp: the keys a typed character presses, for the page (view/typed_keys.h).
#include "web/typed_exports.h"

#include <string>

#include "machine/hardware.h"
#include "view/keypad_layout.h"
#include "view/typed_keys.h"
#include "web/module.h"

namespace {

std::string typed_text;

TypedKeys typed(int code_point) {
  const KeypadLayout* pad = keypad_layout(CALC);
  // No layout or no character gives a count of 0, which becomes "" in zk_typed_keys and -1 in
  // zk_type.
  if (!pad || code_point <= 0) return {};
  return typed_keys(*pad, static_cast<char32_t>(code_point));
}

}  // namespace

extern "C" {

const char* zk_typed_keys(int code_point) {
  typed_text = typed(code_point).joined();
  return typed_text.c_str();
}

int zk_type(int code_point) {
  const TypedKeys t = typed(code_point);
  int last = -1;
  // Taps finish in queue order, so the last number covers them all: 'A' on a TI-83 taps ALPHA,
  // then MATH, and returns MATH's number.
  for (int i = 0; i < t.count; ++i) last = zk_tap(t.keys[static_cast<size_t>(i)]);
  return last;
}

}  // extern "C"
