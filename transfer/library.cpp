// library.cpp: the TI link libraries started, their messages, and the names of variables.
#include "transfer/library.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "transfer/tifile.h"

namespace transfer {

namespace {

// The libraries log through GLib, some of it noise on every packet ("recv: len = 0"):
// their messages are shown only when ZELKORA_LINK_LOG is set.
void library_log(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  static const bool show = std::getenv("ZELKORA_LINK_LOG") != nullptr;
  if (show) std::fprintf(stderr, "%s: %s\n", domain ? domain : "link", message);
}

struct LibraryInit {
  LibraryInit() {
    for (const char* domain : {"ticables", "ticalcs", "tifiles", "ticonv"})
      g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), library_log,
                        nullptr);
    ticables_library_init();
    tifiles_library_init();
    ticalcs_library_init();
  }
};

}  // namespace

// The directory lists of the TI-83 and TI-86 always name the graph and table settings,
// which the library adds itself; a calculator without them declines their request.
bool listed_by_library(int model, uint8_t type) {
  if (model == 83) return type >= 0x0F && type <= 0x11;  // Window, RclWindow, TblSet
  return type >= 0x17 && type <= 0x1B;                   // Func, Pol, Param, DifEq, ZRCL
}

CalcModel calc_model(int model) {
  switch (model) {
    case 82: return CALC_TI82;
    case 83: return CALC_TI83;
    case 85: return CALC_TI85;
    case 86: return CALC_TI86;
    default: return CALC_NONE;
  }
}

// The libraries' "Msg: what. Cause: why." as one line: "what (why)".
std::string tidy(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (s.rfind("Msg: ", 0) == 0) s.erase(0, 5);
  const size_t cause = s.find("Cause: ");
  if (cause != std::string::npos) {
    std::string what = s.substr(0, cause), why = s.substr(cause + 7);
    while (!what.empty() && (what.back() == ' ' || what.back() == '.')) what.pop_back();
    while (!why.empty() && (why.back() == ' ' || why.back() == '.')) why.pop_back();
    s = what + " (" + why + ")";
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A library error code as text; cable errors are translated by libticables2, the others by
// the library that raised them.
std::string library_message(int code) {
  char* text = nullptr;
  std::string message;
  if (code < CALC_FIRST) {
    ticables_error_get(code, &text);
    message = tidy(text);
    if (text) ticables_error_free(text);
  } else if (code < FILES_FIRST) {
    ticalcs_error_get(code, &text);
    message = tidy(text);
    if (text) ticalcs_error_free(text);
  } else {
    tifiles_error_get(code, &text);
    message = tidy(text);
    if (text) tifiles_error_free(text);
  }
  if (message.empty()) message = "error " + std::to_string(code);
  return message;
}

// A failed transfer's reason; an abort that nobody asked for came from the calculator.
std::string describe_failure(int code, bool cancelled) {
  if (code == CABLE_READ_TIMEOUT || code == CABLE_WRITE_TIMEOUT)
    return "the calculator does not answer (is it on, idle, and running a system with link "
           "support?)";
  if (code == CALC_ABORT)
    return cancelled ? "cancelled" : "refused by the calculator (it cancelled the transfer)";
  return library_message(code);
}

std::string utf8_name(CalcModel m, const VarEntry& ve) {
  char* s = ticonv_varname_to_utf8(m, ve.name, ve.type);
  std::string name = s ? s : ve.name;
  if (s) ticonv_utf8_free(s);
  return name;
}

// The name as a file name spells it: ASCII for the calculator's own signs ("L1" for L1).
std::string plain_name(CalcModel m, const VarEntry& ve) {
  char* s = ticonv_varname_to_filename(m, ve.name, ve.type);
  std::string name = s ? s : ve.name;
  if (s) ticonv_gfe_free(s);
  return name;
}

// The TI-82/83 keep programs apart from the other variables: a real A and a program A.
bool is_program(int model, uint8_t type) {
  return (model == 82 || model == 83) && (type == 0x05 || type == 0x06);
}

// "prgmA" names the program A on the TI-82/83, as the calculator's own PRGM menu writes it.
std::string without_prgm(int model, const std::string& name) {
  if ((model == 82 || model == 83) && name.size() > 4 && name.compare(0, 4, "prgm") == 0)
    return name.substr(4);
  return name;
}

bool same_name(CalcModel m, const std::string& name, const VarEntry& ve) {
  return name == ve.name || name == utf8_name(m, ve) || fold(name) == fold(plain_name(m, ve));
}

// Whether the user's name for a variable is this one's.
bool names(CalcModel m, const std::string& name, const VarEntry& ve) {
  const int model = m == CALC_TI82 ? 82 : m == CALC_TI83 ? 83 : 0;
  const std::string bare = without_prgm(model, name);
  if (bare != name) return is_program(model, ve.type) && same_name(m, bare, ve);
  return same_name(m, name, ve);
}

// Of the variables a name fits, the one it means on the calculator: on the TI-82/83 the
// variable the name means on the home screen before a program of that name (prgmA is the
// program); a variable that bears the name itself before the settings that the library
// names for their type (a program Func before the TI-86's Func window).
VarEntry* choose(int model, const std::string& name, const std::vector<VarEntry*>& fits) {
  const auto rank = [&](const VarEntry* ve) {
    return (is_program(model, ve->type) ? 2 : 0) +
           (name == ve->name || fold(name) == fold(ve->name) ? 0 : 1);
  };
  return *std::min_element(fits.begin(), fits.end(),
                           [&](const VarEntry* a, const VarEntry* b) { return rank(a) < rank(b); });
}

void init_libraries() { static LibraryInit once; }

}  // namespace transfer
