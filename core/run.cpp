// run.cpp: the `z80` library's run functions, for a host whose callbacks are plain functions
// defined elsewhere (z80.h), with every handler inlined as in a host's own. They are weak
// definitions, defaults that a host's own in the program's objects replace; the calculator
// library has its own (machine/run.cpp), and a program links one library or the other.
#define Z80_RUN_LINKAGE [[gnu::weak]]
#include "core/run.h"

Z80_RUN_FUNCTIONS(z80core::Callbacks)
