// calc_file.h: calculator files read and checked before a send.
//
// Owns nothing. Offers load (a file read whole, its signature, structure and checksum checked
// against the model, then read by libtifiles2, through a copy named as the library expects
// where its suffix says otherwise); check_file (link.h) is its check alone.
#pragma once

#include <string>
#include <vector>

#include "transfer/library.h"

namespace transfer {

// A calculator file read and checked, ready to send.
struct Loaded {
  Regular regular;
  Backup backup;
  std::string error;
  std::vector<std::string> warnings;
};

Loaded load(const std::string& path, int model);
// The model's name as its files' signature gives it ("TI-83").
std::string model_name(CalcModel m);

}  // namespace transfer
