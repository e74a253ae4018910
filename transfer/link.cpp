// link.cpp: the adapter around libticalcs2, libticables2 and libtifiles2.
//
// The cable: ticables_handle_new(CABLE_NUL) gives a handle that the library drives through
// its `cable` function table; we point it at our own table (kCable), whose functions find
// the Link in the handle's priv3 and move bytes through its ByteChannel. The table's layout
// is private to the library: the build checks the library versions and struct sizes it was
// written for (transfer/CMakeLists.txt).
#include "transfer/link.h"

// The packet functions' header (cmdz80.h) needs ticalcs.h first.
// clang-format off
#include <ticables.h>
#include <ticalcs.h>
#include <cmdz80.h>
#include <ticonv.h>
#include <tifiles.h>
// clang-format on

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/files.h"
#include "transfer/received.h"

namespace transfer {

namespace {

// Error codes of libticables2 and libticalcs2 (their headers do not export them).
constexpr int CABLE_READ_TIMEOUT = 4;
constexpr int CABLE_WRITE_TIMEOUT = 6;
constexpr int CALC_ABORT = 256;
constexpr int CALC_EOT = 262;      // a packet function met the end of transmission
constexpr int CALC_REFUSED = 263;  // the calculator answered SKIP/EXIT
constexpr int CALC_FIRST = 256, FILES_FIRST = 512;

constexpr int DEFAULT_TIMEOUT_TENTHS = 15;

CalcModel calc_model(int model) {
  switch (model) {
    case 82:
      return CALC_TI82;
    case 83:
      return CALC_TI83;
    case 85:
      return CALC_TI85;
    case 86:
      return CALC_TI86;
    default:
      return CALC_NONE;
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

// The libraries log through GLib, some of it noise on every packet ("recv: len = 0"):
// their messages are shown only when ZELKORA_LINK_LOG is set.
void library_log(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  static const bool show = std::getenv("ZELKORA_LINK_LOG") != nullptr;
  if (show) std::fprintf(stderr, "%s: %s\n", domain ? domain : "link", message);
}

// The directory lists of the TI-83 and TI-86 always name the graph and table settings,
// which the library adds itself; a calculator without them declines their request.
bool listed_by_library(int model, uint8_t type) {
  if (model == 83) return type >= 0x0F && type <= 0x11;  // Window, RclWindow, TblSet
  return type >= 0x17 && type <= 0x1B;                   // Func, Pol, Param, DifEq, ZRCL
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

void init_libraries() { static LibraryInit once; }

// RAII for the libraries' content structures.
struct RegularDeleter {
  void operator()(FileContent* c) const { tifiles_content_delete_regular(c); }
};
struct BackupDeleter {
  void operator()(BackupContent* c) const { tifiles_content_delete_backup(c); }
};
using Regular = std::unique_ptr<FileContent, RegularDeleter>;
using Backup = std::unique_ptr<BackupContent, BackupDeleter>;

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

// Subscript digits as ASCII ("L₁" -> "L1"), so that a name can be typed as it looks.
std::string fold(std::string s) {
  for (size_t i = 0; i + 2 < s.size(); ++i)
    if (static_cast<uint8_t>(s[i]) == 0xE2 && static_cast<uint8_t>(s[i + 1]) == 0x82 &&
        static_cast<uint8_t>(s[i + 2]) >= 0x80 && static_cast<uint8_t>(s[i + 2]) <= 0x89)
      s.replace(i, 3, 1, static_cast<char>('0' + static_cast<uint8_t>(s[i + 2]) - 0x80));
  return s;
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

// --- calculator files ------------------------------------------------------------------------
// A calculator file: an 8-byte signature that names its model, 3 bytes, a 42-byte comment, the
// 2-byte length of its data section, the data section (its entries), and the low 16 bits of
// the data section's sum. Each variable entry: a header length, the data length, the type and
// name (the header), the data length again, then the data.
constexpr size_t SIGNATURE_BYTES = 8, DATA_LENGTH_AT = 0x35, DATA_AT = 0x37, TYPE_AT = 0x3B;

// The library writes the comment field whole, and fills it with a dated text of its own when it
// makes a file's content: the text goes in with NULs to the field's end, so that nothing of the
// old one is left behind it and the same variable makes the same file.
template <size_t N>
void set_comment(char (&field)[N], const std::string& text) {
  std::fill(field, field + N, '\0');
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct Signature {
  const char* text;
  CalcModel model;
  const char* name;  // as the makers name the calculator
};
constexpr Signature kSignatures[] = {
    {"**TI73**", CALC_TI73, "TI-73"},       {"**TI82**", CALC_TI82, "TI-82"},
    {"**TI83**", CALC_TI83, "TI-83"},       {"**TI83F*", CALC_TI83P, "TI-83 Plus"},
    {"**TI85**", CALC_TI85, "TI-85"},       {"**TI86**", CALC_TI86, "TI-86"},
    {"**TI89**", CALC_TI89, "TI-89"},       {"**TI92**", CALC_TI92, "TI-92"},
    {"**TI92P*", CALC_TI92P, "TI-92 Plus"},
};

std::string model_name(CalcModel m) {
  for (const Signature& s : kSignatures)
    if (s.model == m) return s.name;
  return tifiles_model_to_string(m);
}

uint8_t backup_type(int model) {
  switch (model) {
    case 82:
      return 0x0F;
    case 83:
      return 0x13;
    default:
      return 0x1D;
  }
}

unsigned word_at(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// Why the file's sizes do not fit together, or nothing: the data section and the file's end,
// and for variables each entry's header, its two data lengths and its data, which must fill
// the data section exactly. Its checksum is looked at apart.
std::optional<std::string> structure_fault(const std::vector<uint8_t>& b, bool backup) {
  if (b.size() < DATA_AT + 2) return "it ends inside its header";
  const size_t end = DATA_AT + word_at(b, DATA_LENGTH_AT);
  if (b.size() < end + 2) return "it ends before its data section does";
  if (b.size() > end + 2) return "it goes on past its data section and checksum";
  if (backup) return std::nullopt;
  size_t at = DATA_AT;
  while (at < end) {
    if (at + 4 > end) return "an entry at " + std::to_string(at) + " is cut short";
    const size_t header = word_at(b, at), data = word_at(b, at + 2);
    const size_t repeat = at + 2 + header;
    if (header < 3 || repeat + 2 > end || word_at(b, repeat) != data)
      return "the entry at " + std::to_string(at) + " has a header that does not fit";
    at = repeat + 2 + data;
  }
  if (at != end) return "its last entry runs past its data section";
  return std::nullopt;
}

std::string hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

// A copy of a file's bytes under a name of our own with the suffix given, removed with it.
struct Copy {
  std::string path;
  Copy(const std::vector<uint8_t>& bytes, const std::string& suffix) {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/zelkora-file-XXXXXX" + suffix;
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return;
    path = name;
    const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (close(fd) != 0 || !whole) {
      std::remove(path.c_str());
      path.clear();
    }
  }
  ~Copy() {
    if (!path.empty()) std::remove(path.c_str());
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
};

// A calculator file read and checked, ready to send.
struct Loaded {
  Regular regular;
  Backup backup;
  std::string error;
  std::vector<std::string> warnings;
};

Loaded load(const std::string& path, int model) {
  Loaded out;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    out.error = path + ": no such file";
    return out;
  }
  if (fs::is_directory(path, ec)) {
    out.error = path + ": a directory, not a calculator file";
    return out;
  }
  // Read whole by the file rules: a FIFO or a device is refused before it is opened (opening a
  // FIFO waits for a writer), and a file longer than any calculator file is not read.
  std::string text;
  if (const std::optional<FileFault> fault =
          host_read_whole(path.c_str(), MAX_CALCULATOR_FILE_BYTES, "a calculator file", &text)) {
    out.error = path + ": cannot be read (" + fault->reason + ")";
    return out;
  }
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  // The model is the one the file's signature names, whatever its suffix says.
  const Signature* sig = nullptr;
  for (const Signature& s : kSignatures)
    if (bytes.size() >= SIGNATURE_BYTES && std::memcmp(bytes.data(), s.text, SIGNATURE_BYTES) == 0)
      sig = &s;
  if (!sig) {
    out.error = path + ": not a calculator file";
    return out;
  }
  const CalcModel want = calc_model(model);
  if (sig->model != want) {
    out.error = path + ": a " + std::string(sig->name) + " file, but the calculator is a " +
                model_name(want);
    return out;
  }
  const bool backup = bytes.size() > TYPE_AT && bytes[TYPE_AT] == backup_type(model);
  if (const std::optional<std::string> fault = structure_fault(bytes, backup)) {
    out.error = path + ": corrupt file: " + *fault;
    return out;
  }
  const size_t end = DATA_AT + word_at(bytes, DATA_LENGTH_AT);
  unsigned sum = 0;
  for (size_t i = DATA_AT; i < end; ++i) sum += bytes[i];
  const unsigned stored = word_at(bytes, end);
  if ((sum & 0xFFFF) != stored)
    out.warnings.push_back(path + ": its stored checksum is " + hex4(stored) +
                           ", its data sums to " + hex4(sum) + "; sent as it is");

  // The library takes the model and kind from the suffix: a file whose suffix says otherwise
  // is read through a copy named as the library expects.
  init_libraries();
  std::string readable = path;
  std::optional<Copy> copy;
  if (tifiles_file_get_model(path.c_str()) != want ||
      tifiles_file_is_backup(path.c_str()) != backup ||
      !(backup || tifiles_file_is_regular(path.c_str()))) {
    copy.emplace(bytes, "." + std::to_string(model) + (backup ? "b" : "g"));
    if (copy->path.empty()) {
      out.error =
          path + ": cannot be read (no room for a copy of it: " + std::strerror(errno) + ")";
      return out;
    }
    readable = copy->path;
  }
  // A read that fails frees the content itself: it is not ours to delete then.
  int err = 0;
  if (backup) {
    out.backup.reset(tifiles_content_create_backup(want));
    err = tifiles_file_read_backup(readable.c_str(), out.backup.get());
    if (err) out.backup.release();
  } else {
    out.regular.reset(tifiles_content_create_regular(want));
    err = tifiles_file_read_regular(readable.c_str(), out.regular.get());
    if (err)
      out.regular.release();
    else if (out.regular->num_entries == 0)
      out.error = path + ": the file holds no variable";
  }
  if (err) out.error = path + ": corrupt file: " + library_message(err);
  return out;
}

thread_local Link* tl_link;  // the Link whose transfer runs on this thread

}  // namespace

// --- the library handles ---------------------------------------------------------------------
struct Link::Impl {
  CableHandle* cable = nullptr;
  CalcHandle* calc = nullptr;
  CalcUpdate update{};
  unsigned timeout_ms = DEFAULT_TIMEOUT_TENTHS * 100;

  ~Impl() {
    if (calc) {
      ticalcs_cable_detach(calc);
      ticalcs_handle_del(calc);
    }
    if (cable) ticables_handle_del(cable);
  }
};

// The cable's functions: the library calls them with the handle, whose priv3 is the Link.
struct CableAccess {
  static Link& link(CableHandle* h) { return *static_cast<Link*>(h->priv3); }

  static int none(CableHandle*) { return 0; }

  // Stale bytes of an earlier transfer are not ours.
  static int reset(CableHandle* h) {
    Link& l = link(h);
    l.channel_.to_calc.clear();
    l.channel_.from_calc.clear();
    return 0;
  }

  // A block is sent once the calculator has taken it, as on a real serial line.
  static int send(CableHandle* h, uint8_t* data, uint32_t len) {
    Link& l = link(h);
    if (l.cancelled_) return CALC_ABORT;
    l.channel_.to_calc.push(std::span<const uint8_t>(data, len));
    if (l.channel_.to_calc.drain(std::chrono::milliseconds(l.impl_->timeout_ms))) return 0;
    l.channel_.to_calc.clear();
    return l.cancelled_ ? CALC_ABORT : CABLE_WRITE_TIMEOUT;
  }

  static int recv(CableHandle* h, uint8_t* data, uint32_t len) {
    Link& l = link(h);
    using clock = std::chrono::steady_clock;
    for (uint32_t i = 0; i < len; ++i) {
      const auto give_up = clock::now() + std::chrono::milliseconds(l.impl_->timeout_ms);
      for (;;) {
        if (l.cancelled_) return CALC_ABORT;
        if (l.deadline_ && !l.heard_ && clock::now() >= *l.deadline_) {
          l.impl_->update.cancel = 1;  // the wait for the calculator is over
          return CALC_ABORT;
        }
        if (auto b = l.channel_.from_calc.pop(std::chrono::milliseconds(50))) {
          data[i] = *b;
          l.heard_ = true;
          break;
        }
        if (clock::now() >= give_up) return CABLE_READ_TIMEOUT;
      }
    }
    return 0;
  }

  static int check(CableHandle* h, int* status) {
    *status = link(h).channel_.from_calc.size() ? STATUS_RX : STATUS_NONE;
    return 0;
  }

  static void progress() {
    Link* l = tl_link;
    if (!l || !l->progress_) return;
    const CalcUpdate& u = l->impl_->update;
    Progress p;
    p.label = u.text;
    p.done = static_cast<unsigned>(u.cnt1 > 0 ? u.cnt1 : 0);
    p.total = static_cast<unsigned>(u.max1 > 0 ? u.max1 : 0);
    l->progress_(p);
  }
  static void idle() {}

  // A transfer on this thread: fresh cancel state, the update callbacks pointed at this Link.
  // One that the computer starts drops whatever an earlier one left on the line; a receive
  // keeps it, since the calculator may have begun to send already.
  struct Running {
    Link& l;
    explicit Running(Link& link, bool drop_stale = true) : l(link) {
      tl_link = &l;
      l.cancelled_ = false;
      l.heard_ = false;
      l.channel_.reset_cancel();
      l.impl_->update.cancel = 0;
      if (drop_stale) ticables_cable_reset(l.impl_->cable);
    }
    ~Running() {
      tl_link = nullptr;
      l.deadline_.reset();
    }
  };
};

namespace {

CableFncts kCable = {
    CABLE_NUL,
    "ZELKORA",
    "Zelkora link",
    "the emulated calculator's link port",
    0,                    // need_open
    &CableAccess::none,   // prepare
    &CableAccess::none,   // open
    &CableAccess::none,   // close
    &CableAccess::reset,  // reset
    &CableAccess::none,   // probe
    &CableAccess::none,   // timeout
    &CableAccess::send,
    &CableAccess::recv,
    &CableAccess::check,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // the lines themselves: no
    nullptr,  // set_device
    nullptr,  // get_device_info
};

// The names a received variable may go to: dir/PROG.83p, then dir/PROG-1.83p, ...
struct FileNames {
  std::string stem, ext;
  Names in(const std::string& dir) const {
    return [=, *this](int n) {
      return (std::filesystem::path(dir) /
              (n == 0 ? stem + ext : stem + "-" + std::to_string(n) + ext))
          .string();
    };
  }
};

FileNames names_for(CalcModel m, const VarEntry& ve) {
  char* built = tifiles_build_filename(m, &ve);
  std::string name = built ? built : "variable";
  if (built) g_free(built);
  const size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (stem.empty()) stem = "variable";
  return {stem, dot == std::string::npos ? "" : name.substr(dot)};
}

// Writes each variable of content to a file of its own in dir, under a name nothing has.
bool write_entries(CalcModel m, const FileContent& content, const std::string& dir,
                   std::vector<std::string>& files, std::string& error) {
  for (unsigned i = 0; i < content.num_entries; ++i) {
    const VarEntry& ve = *content.entries[i];
    Regular one(tifiles_content_create_regular(m));
    tifiles_content_add_entry(one.get(), tifiles_ve_dup(const_cast<VarEntry*>(&ve)));
    set_comment(one->comment, "Received by Zelkora");
    const LibraryWrite write = [&](const std::string& path) {
      const int err = tifiles_file_write_regular(path.c_str(), one.get(), nullptr);
      return err ? library_message(err) : std::string();
    };
    const FileNames names = names_for(m, ve);
    std::string file;
    if (std::optional<std::string> why =
            place_library_file(m, names.ext, write, {&ve}, names.in(dir), &file)) {
      error = *why;
      return false;
    }
    files.push_back(file);
  }
  return true;
}

Outcome failed(std::string message) { return {false, std::move(message), {}}; }

// The TI-83 and TI-86 libraries have no receive for what the calculator sends from its own
// link menu; this is that exchange on their packet functions, as the TI-82/85 libraries do it:
// VAR -> ACK, CTS; ACK; DATA -> ACK; then the next VAR, or EOT -> ACK.
int recv_sent(CalcHandle* h, int model, FileContent* content, const std::atomic<bool>& cancelled) {
  const bool ti83 = model == 83;  // else the TI-86, on the TI-85 packet functions
  const auto send_ack = [&] { return ti83 ? ti82_send_ACK(h) : ti85_send_ACK(h); };
  const auto send_cts = [&] { return ti83 ? ti82_send_CTS(h) : ti85_send_CTS(h); };
  const auto recv_ack = [&] {
    return ti83 ? ti82_recv_ACK(h, nullptr) : ti85_recv_ACK(h, nullptr);
  };
  for (;;) {
    uint16_t size = 0;
    uint8_t type = 0;
    char name[VARNAME_MAX] = {};
    int err;
    do {
      if (cancelled) return CALC_ABORT;
      err = ti83 ? ti82_recv_VAR(h, &size, &type, name) : ti85_recv_VAR(h, &size, &type, name);
    } while (err == CABLE_READ_TIMEOUT && content->num_entries == 0);
    if (err == CALC_EOT) return send_ack();
    if (err == CABLE_READ_TIMEOUT) return 0;  // what came is whole; only its EOT is missing
    if (err || (err = send_ack()) || (err = send_cts()) || (err = recv_ack())) return err;
    VarEntry* ve = tifiles_ve_create_alloc_data(65536);
    uint16_t length = 0;
    err = ti83 ? ti82_recv_XDP(h, &length, ve->data) : ti85_recv_XDP(h, &length, ve->data);
    if (err || (err = send_ack())) {
      tifiles_ve_delete(ve);
      return err;
    }
    std::snprintf(ve->name, sizeof ve->name, "%s", name);
    ve->type = type;
    ve->size = length;
    tifiles_content_add_entry(content, ve);
  }
}

}  // namespace

// --- free functions ------------------------------------------------------------------------
bool has_silent_link(int model) { return model == 83 || model == 86; }

std::optional<std::string> check_file(const std::string& path, int model) {
  if (calc_model(model) == CALC_NONE) return "no such calculator: TI-" + std::to_string(model);
  Loaded l = load(path, model);
  if (!l.error.empty()) return l.error;
  return std::nullopt;
}

std::optional<std::string> write_group(const std::vector<std::string>& files,
                                       const std::string& path) {
  init_libraries();
  std::vector<char*> names;
  for (const std::string& f : files) names.push_back(const_cast<char*>(f.c_str()));
  names.push_back(nullptr);
  // What the group must hold: the variables of the files, in order.
  const CalcModel m = files.empty() ? CALC_NONE : tifiles_file_get_model(files.front().c_str());
  std::vector<Regular> parts;
  std::vector<const VarEntry*> expected;
  for (const std::string& f : files) {
    parts.emplace_back(tifiles_content_create_regular(m));
    if (tifiles_file_read_regular(f.c_str(), parts.back().get()) != 0) {
      (void)parts.back().release();  // the library freed it
      return "could not read " + f;
    }
    for (unsigned i = 0; i < parts.back()->num_entries; ++i)
      expected.push_back(parts.back()->entries[i]);
  }
  const LibraryWrite write = [&](const std::string& made) {
    const int err = tifiles_group_files(names.data(), made.c_str());
    return err ? library_message(err) : std::string();
  };
  std::string placed;
  return place_library_file(
      m, std::string(".") + tifiles_fext_of_group(m), write, expected,
      [&](int n) { return n == 0 ? path : std::string(); }, &placed);
}

std::optional<std::string> write_variable(int model, const Variable& var, const std::string& comment,
                                          const std::string& path) {
  const CalcModel m = calc_model(model);
  if (m == CALC_NONE) return "no such calculator: TI-" + std::to_string(model);
  if (var.data.size() > 0xFFFF) return "the variable's data is longer than 65535 bytes";
  init_libraries();
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
    return path + ": there is something else under that name, not a file";
  Regular content(tifiles_content_create_regular(m));
  VarEntry* ve = tifiles_ve_create_alloc_data(static_cast<uint32_t>(var.data.size()));
  std::snprintf(ve->name, sizeof ve->name, "%s", var.name.c_str());
  ve->type = var.type;
  ve->size = static_cast<uint32_t>(var.data.size());
  std::copy(var.data.begin(), var.data.end(), ve->data);
  tifiles_content_add_entry(content.get(), ve);
  set_comment(content->comment, comment);
  // Checked as it is written, and replacing the file whole: a full disk keeps the old one.
  const LibraryWrite write = [&](const std::string& made) {
    const int err = tifiles_file_write_regular(made.c_str(), content.get(), nullptr);
    return err ? library_message(err) : std::string();
  };
  if (const std::optional<std::string> why = replace_by_library_file(
          m, std::string(".") + tifiles_vartype2fext(m, ve->type), write, {ve}, path))
    return path + ": cannot be written (" + *why + ")";
  return std::nullopt;
}

// --- Link ------------------------------------------------------------------------------------
Link::Link(int model, ByteChannel& channel)
    : model_(model), channel_(channel), impl_(std::make_unique<Impl>()) {}

Link::~Link() = default;

std::unique_ptr<Link> Link::open(int model, ByteChannel& channel, std::string& error) {
  const CalcModel m = calc_model(model);
  if (m == CALC_NONE) {
    error = "no such calculator: TI-" + std::to_string(model);
    return nullptr;
  }
  init_libraries();
  std::unique_ptr<Link> link(new Link(model, channel));
  Impl& impl = *link->impl_;
  impl.cable = ticables_handle_new(CABLE_NUL, PORT_1);
  impl.calc = ticalcs_handle_new(m);
  if (!impl.cable || !impl.calc) {
    error = "the TI link libraries could not make a " + model_name(m) + " link";
    return nullptr;
  }
  impl.cable->cable = &kCable;
  impl.cable->priv3 = link.get();
  ticables_options_set_timeout(impl.cable, DEFAULT_TIMEOUT_TENTHS);
  impl.update.start = impl.update.stop = &CableAccess::idle;
  impl.update.refresh = impl.update.pbar = impl.update.label = &CableAccess::progress;
  ticalcs_update_set(impl.calc, &impl.update);
  const int err = ticalcs_cable_attach(impl.calc, impl.cable);
  if (err) {
    error = "cannot attach the link: " + library_message(err);
    return nullptr;
  }
  return link;
}

void Link::set_timeout(std::chrono::milliseconds timeout) {
  const auto tenths = static_cast<unsigned>((timeout.count() + 99) / 100);
  impl_->timeout_ms = tenths * 100;
  ticables_options_set_timeout(impl_->cable, tenths);
}

void Link::cancel() {
  cancelled_ = true;
  impl_->update.cancel = 1;
  channel_.cancel();
}

Outcome Link::send(const std::string& path) {
  Loaded l = load(path, model_);
  if (!l.error.empty()) return failed(l.error);
  CableAccess::Running running(*this);
  int err = 0;
  std::string what;
  if (l.backup) {
    err = ticalcs_calc_send_backup(impl_->calc, l.backup.get());
    what = "the backup";
  } else {
    const unsigned n = l.regular->num_entries;
    const int mode = has_silent_link(model_) ? MODE_NORMAL : MODE_SEND_ONE_VAR;
    err = ticalcs_calc_send_var(impl_->calc, static_cast<CalcMode>(mode), l.regular.get());
    what = n == 1 ? utf8_name(calc_model(model_), *l.regular->entries[0])
                  : std::to_string(n) + " variables";
  }
  if (err) {
    Outcome o = failed("send " + path + " failed: " + describe_failure(err, cancelled_));
    o.warnings = l.warnings;
    return o;
  }
  return {true, "sent " + path + " (" + what + ")", {}, l.warnings};
}

Outcome Link::receive(const std::string& dir, std::chrono::milliseconds wait) {
  CableAccess::Running running(*this, false);
  deadline_ = std::chrono::steady_clock::now() + wait;
  const CalcModel m = calc_model(model_);
  Regular content(tifiles_content_create_regular(m));
  VarEntry* ve = nullptr;
  const bool library_can = ticalcs_calc_features(impl_->calc) & FTS_NONSILENT;
  const int err = library_can
                      ? ticalcs_calc_recv_var_ns(impl_->calc, MODE_NORMAL, content.get(), &ve)
                      : recv_sent(impl_->calc, model_, content.get(), cancelled_);
  if (ve) tifiles_ve_delete(ve);  // the library's copy of the last entry
  if (err) {
    if (err == CALC_ABORT && !cancelled_)
      return failed("receive failed: the calculator sent nothing");
    return failed("receive failed: " + describe_failure(err, cancelled_));
  }
  Outcome out{true, "", {}};
  std::string error;
  if (!write_entries(m, *content, dir, out.files, error)) return failed("receive failed: " + error);
  out.message = "received";
  for (const std::string& f : out.files) out.message += " " + f;
  return out;
}

Outcome Link::ping() {
  if (ticalcs_calc_features(impl_->calc) & OPS_ISREADY) {
    CableAccess::Running running(*this);
    const int err = ticalcs_calc_isready(impl_->calc);
    if (err) return failed("the calculator is not ready: " + describe_failure(err, cancelled_));
    return {true, "the calculator is ready", {}};
  }
  std::vector<uint8_t> pixels;
  Outcome o = screenshot(pixels);
  const std::string asked = "screenshot failed: ";
  if (o.message.rfind(asked, 0) == 0) o.message.erase(0, asked.size());
  if (!o.ok) return failed("the calculator is not ready: " + o.message);
  return {true, "the calculator is ready", {}};
}

Outcome Link::screenshot(std::vector<uint8_t>& pixels) {
  CableAccess::Running running(*this);
  CalcScreenCoord sc{};
  sc.format = SCREEN_CLIPPED;
  uint8_t* bitmap = nullptr;
  const int err = ticalcs_calc_recv_screen(impl_->calc, &sc, &bitmap);
  if (err) return failed("screenshot failed: " + describe_failure(err, cancelled_));
  pixels.assign(bitmap, bitmap + static_cast<size_t>(sc.width) * sc.height / 8);
  ticalcs_free_screen(bitmap);
  return {true, "screenshot " + std::to_string(sc.width) + " x " + std::to_string(sc.height), {}};
}

Outcome Link::get(const std::string& name, const std::string& dir) {
  return fetch(name, dir, false);
}

Outcome Link::get_all(const std::string& dir) { return fetch("", dir, true); }

Outcome Link::fetch(const std::string& name, const std::string& dir, bool every) {
  const CalcModel m = calc_model(model_);
  const std::string what = every ? "all" : name;
  if (!has_silent_link(model_))
    return failed("get " + what + ": the " + model_name(m) +
                  " has no silent link; send the variable from the calculator's link menu "
                  "instead (it is received into the -receive folder)");
  CableAccess::Running running(*this);
  GNode* vars = nullptr;
  GNode* apps = nullptr;
  int err = ticalcs_calc_get_dirlist(impl_->calc, &vars, &apps);
  if (err) return failed("get " + what + " failed: " + describe_failure(err, cancelled_));
  struct Trees {
    GNode*& a;
    GNode*& b;
    ~Trees() {
      ticalcs_dirlist_destroy(&a);
      ticalcs_dirlist_destroy(&b);
    }
  } trees{vars, apps};

  std::vector<VarEntry*> listed;
  for (GNode* folder = vars ? g_node_first_child(vars) : nullptr; folder;
       folder = g_node_next_sibling(folder))
    for (GNode* n = g_node_first_child(folder); n; n = g_node_next_sibling(n))
      if (auto* ve = static_cast<VarEntry*>(n->data)) listed.push_back(ve);
  // The calculator's list and the library's own entries for the settings may name one
  // variable twice.
  std::vector<VarEntry*> wanted;
  for (VarEntry* ve : listed) {
    const bool again = std::any_of(wanted.begin(), wanted.end(), [&](const VarEntry* w) {
      return w->type == ve->type && std::strcmp(w->name, ve->name) == 0;
    });
    if (!again && (every || names(m, name, *ve))) wanted.push_back(ve);
  }
  if (wanted.empty())
    return every ? Outcome{true, "get all: the calculator holds no variable", {}}
                 : failed("get " + name + ": the calculator has no variable of that name");
  if (!every) wanted = {choose(model_, name, wanted)};

  Outcome out{true, "", {}};
  std::string missed;
  for (VarEntry* ve : wanted) {
    Regular content(tifiles_content_create_regular(m));
    err = ticalcs_calc_recv_var(impl_->calc, MODE_NORMAL, content.get(), ve);
    if (every && err == CALC_REFUSED && listed_by_library(model_, ve->type)) continue;
    std::string why;
    if (err == CALC_REFUSED)  // SKIP/EXIT: the library's text speaks of sending
      why = "the calculator declined the request: it holds no such variable";
    else if (err)
      why = describe_failure(err, cancelled_);
    else
      write_entries(m, *content, dir, out.files, why);  // "could not write <file>: <reason>"
    if (why.empty()) continue;
    if (!every) return {false, "get " + utf8_name(m, *ve) + " failed: " + why, out.files};
    missed += (missed.empty() ? "" : "; ") + utf8_name(m, *ve) + " (" + why + ")";
    if (cancelled_) break;
  }
  out.message = every && out.files.empty() ? "get all: nothing received" : "received";
  for (const std::string& f : out.files) out.message += " " + f;
  if (!missed.empty()) {
    out.ok = false;
    out.message += "; could not fetch " + missed;
  }
  return out;
}

}  // namespace transfer
