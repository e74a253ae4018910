// firmware.h: where Zelkora's own free firmware is, in a build tree or installed.
#pragma once

#include <string>

// The free firmware's ROM image for a model (82, 83, 85 or 86), the first that exists of: the
// installed one beside the program (../share/zelkora/ti83.rom from bin/zelkora, wherever the
// installation was put), the build tree's (firmware/ti83.rom beside build/zelkora), and the
// one in the data folder the build was configured for. Where none exists, that last name.
std::string host_free_firmware(int model);
