// calc_file.cpp: a calculator file read and checked before it is sent.
#include "transfer/calc_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/files.h"
#include "transfer/link.h"

namespace transfer {

namespace {

// --- calculator files ------------------------------------------------------------------------
// A calculator file: an 8-byte signature that names its model, 3 bytes, a 42-byte comment, the
// 2-byte length of its data section, the data section (its entries), and the low 16 bits of
// the data section's sum. Each variable entry: a header length, the data length, the type and
// name (the header), the data length again, then the data.
constexpr size_t SIGNATURE_BYTES = 8, DATA_LENGTH_AT = 0x35, DATA_AT = 0x37, TYPE_AT = 0x3B;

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

uint8_t backup_type(int model) {
  switch (model) {
    case 82: return 0x0F;
    case 83: return 0x13;
    default: return 0x1D;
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

}  // namespace

std::string model_name(CalcModel m) {
  for (const Signature& s : kSignatures)
    if (s.model == m) return s.name;
  return tifiles_model_to_string(m);
}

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

std::optional<std::string> check_file(const std::string& path, int model) {
  if (calc_model(model) == CALC_NONE) return "no such calculator: TI-" + std::to_string(model);
  Loaded l = load(path, model);
  if (!l.error.empty()) return l.error;
  return std::nullopt;
}

}  // namespace transfer
