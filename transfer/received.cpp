// received.cpp: a file the library writes, checked against what it must hold and moved to a
// name nothing has.
#include "transfer/received.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/files.h"

namespace transfer {

namespace {

struct ContentDeleter {
  void operator()(FileContent* c) const { tifiles_content_delete_regular(c); }
};

bool same(const VarEntry& a, const VarEntry& b) {
  return std::strcmp(a.name, b.name) == 0 && a.type == b.type && a.size == b.size &&
         (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

// Whether the file holds the variables, as the library reads it back.
bool holds(CalcModel model, const std::string& file, const std::vector<const VarEntry*>& expected) {
  std::unique_ptr<FileContent, ContentDeleter> back(tifiles_content_create_regular(model));
  if (tifiles_file_read_regular(file.c_str(), back.get()) != 0) {
    (void)back.release();  // a read that fails frees the content itself
    return false;
  }
  if (back->checksum != back->stored_checksum || back->num_entries != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i)
    if (!same(*back->entries[i], *expected[i])) return false;
  return true;
}

// The file the library writes into the scratch directory, read back and compared: the reason
// when it cannot be made whole.
std::optional<std::string> make_checked(CalcModel model, const LibraryWrite& write,
                                        const std::vector<const VarEntry*>& expected,
                                        const std::string& made) {
  errno = 0;
  const std::string failed = write(made);
  // The library's errors of a short write are lost ("I/O file error" for a full disk), but the
  // system's reason is left behind; where it is not, a file system with no room left says it.
  const int error = errno;
  if (!failed.empty()) {
    if (error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO || error == EROFS)
      return std::strerror(error);
    struct statvfs fs;
    const std::string dir = made.substr(0, made.rfind('/'));
    if (statvfs(dir.c_str(), &fs) == 0 && fs.f_bavail == 0) return std::strerror(ENOSPC);
    return failed;
  }
  if (!holds(model, made, expected))
    return error != 0 ? std::strerror(error) : "the file came out incomplete";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> place_library_file(CalcModel model, const std::string& suffix,
                                              const LibraryWrite& write,
                                              const std::vector<const VarEntry*>& expected,
                                              const Names& names, std::string* placed) {
  const std::string first = names(0);
  const auto cannot = [&](const std::string& why) {
    return "could not write " + first + ": " + why;
  };
  const ScratchDirectory scratch(first, "receive");
  if (scratch.path().empty()) return cannot(std::strerror(errno));
  const std::string made = scratch.path() + "/file" + suffix;
  if (const std::optional<std::string> why = make_checked(model, write, expected, made))
    return cannot(*why);
  for (int n = 0;; ++n) {
    const std::string name = names(n);
    if (name.empty()) return cannot(std::strerror(EEXIST));
    const std::optional<FileFault> fault = host_move_new(made.c_str(), name.c_str());
    if (!fault) {
      *placed = name;
      return std::nullopt;
    }
    if (fault->error != EEXIST) return cannot(fault->reason);
  }
}

std::optional<std::string> replace_by_library_file(CalcModel model, const std::string& suffix,
                                                   const LibraryWrite& write,
                                                   const std::vector<const VarEntry*>& expected,
                                                   const std::string& path) {
  const ScratchDirectory scratch(path, "write");
  if (scratch.path().empty()) return std::strerror(errno);
  const std::string made = scratch.path() + "/file" + suffix;
  if (const std::optional<std::string> why = make_checked(model, write, expected, made)) return why;
  std::string bytes;
  std::optional<FileFault> fault =
      host_read_whole(made.c_str(), MAX_CALCULATOR_FILE_BYTES, "a calculator file", &bytes);
  if (!fault)
    fault = host_replace_file(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size());
  if (fault) return fault->reason;
  return std::nullopt;
}

}  // namespace transfer
