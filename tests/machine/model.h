// model.h: puts the hardware in its power-on state for one model.
#pragma once

#include "host/keyboard.h"
#include "machine/hardware.h"

inline void use_model(uint8_t calc) {
  CALC = calc;
  SetModelSizes();
  ResetHardware();
  kb_release_all();
}
