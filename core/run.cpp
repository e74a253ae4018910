// run.cpp: the `z80` library's run functions, for a host whose callbacks are plain functions
// defined elsewhere (z80.h), with every handler inlined as in a host's own. They are weak
// definitions: a program whose host compiles its own (the calculator's, machine/run.cpp) gets
// those, whatever the order of the libraries it links.
#define Z80_RUN_LINKAGE [[gnu::weak]]
#include "core/run.h"

Z80_RUN_FUNCTIONS(z80core::Callbacks)
