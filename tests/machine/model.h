// model.h: puts the machine in its power-on state for one model.
#pragma once

#include "tests/lib/machine.h"

inline void use_model(uint8_t calc) { machine::power_on(calc); }
