// library.h: the TI link libraries (libticables2, libticalcs2, libtifiles2, libticonv) as
// the adapter uses them, for its files (link.cpp, calc_file.cpp, cable.cpp).
//
// Owns nothing. Offers their headers in the order they need, the error codes their headers do
// not export, the libraries' start, their messages as one line, the RAII for their content
// structures, and the names of variables as the user types them.
#pragma once

// The packet functions' header (cmdz80.h) needs ticalcs.h first.
// clang-format off
#include <ticables.h>
#include <ticalcs.h>
#include <cmdz80.h>
#include <ticonv.h>
#include <tifiles.h>
// clang-format on

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace transfer {

// Error codes of libticables2 and libticalcs2 (their headers do not export them).
constexpr int CABLE_READ_TIMEOUT = 4;
constexpr int CABLE_WRITE_TIMEOUT = 6;
constexpr int CALC_ABORT = 256;
constexpr int CALC_EOT = 262;      // a packet function met the end of transmission
constexpr int CALC_REFUSED = 263;  // the calculator answered SKIP/EXIT
constexpr int CALC_FIRST = 256, FILES_FIRST = 512;

constexpr int DEFAULT_TIMEOUT_TENTHS = 15;

CalcModel calc_model(int model);
// The libraries' "Msg: what. Cause: why." as one line: "what (why)".
std::string tidy(const char* text);
// A library error code as text.
std::string library_message(int code);
// A failed transfer's reason; an abort that nobody asked for came from the calculator.
std::string describe_failure(int code, bool cancelled);
// The settings the directory lists of the TI-83 and TI-86 always name.
bool listed_by_library(int model, uint8_t type);
void init_libraries();  // once, before the first use

// RAII for the libraries' content structures.
struct RegularDeleter {
  void operator()(FileContent* c) const { tifiles_content_delete_regular(c); }
};
struct BackupDeleter {
  void operator()(BackupContent* c) const { tifiles_content_delete_backup(c); }
};
using Regular = std::unique_ptr<FileContent, RegularDeleter>;
using Backup = std::unique_ptr<BackupContent, BackupDeleter>;

std::string utf8_name(CalcModel m, const VarEntry& ve);
std::string plain_name(CalcModel m, const VarEntry& ve);  // ASCII for the calculator's signs
bool is_program(int model, uint8_t type);
std::string without_prgm(int model, const std::string& name);
bool same_name(CalcModel m, const std::string& name, const VarEntry& ve);
// Whether the user's name for a variable is this one's.
bool names(CalcModel m, const std::string& name, const VarEntry& ve);
// Of the variables a name fits, the one it means on the calculator.
VarEntry* choose(int model, const std::string& name, const std::vector<VarEntry*>& fits);

}  // namespace transfer
