// received.h: the calculator files a transfer writes, made by libtifiles2 where nothing
// planted can redirect them, and checked before they take their name.
//
// Offers place_library_file: a file the library writes, given a name in a directory of our
// own, read back and compared with the variables it must hold, then moved to the first of its
// names that nothing has; and replace_by_library_file, the same file replacing the one a user
// named.
// Calls libtifiles2 (reading the file back) and the file rules (host/files.h).
//
//   dir/.zelkora-receive-XXXXXX/   made exclusively (mode 0700): nothing can be planted in it
//     the library writes FILE      its write errors unchecked: a full disk leaves a short file
//   FILE read back and compared    a short or wrong file is a failure with the disk's reason
//   moved to dir/NAME              only if nothing has NAME at that moment (a symbolic link
//                                  planted there is neither followed nor replaced), else the
//                                  next name; the directory is removed with what is left
#pragma once

#include <tifiles.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "transfer/link.h"

namespace transfer {

// Writes the file at the path it is given: "" when done, else the library's reason.
using LibraryWrite = std::function<std::string(const std::string& path)>;
// The n-th name to try (n = 0, 1, ...); "" when there is none left to try.
using Names = std::function<std::string(int n)>;

// The file `write` makes in a directory of our own beside the first name, holding `expected`
// (in that order: name, type and data), moved to the first of `names` free at that moment;
// that name in *placed. The library knows a file's kind by its suffix (".83p", ".83g"), which
// the file it writes is given. The reason when it cannot be: "could not write out/PROG.83p:
// No space left on device", "... out/PROG.83p: File exists".
std::optional<std::string> place_library_file(CalcModel model, const std::string& suffix,
                                              const LibraryWrite& write,
                                              const std::vector<const VarEntry*>& expected,
                                              const Names& names, std::string* placed);

// The same file, checked, then replacing `path` whole as the RAM image is replaced
// (host/files.h: a regular file or none there), for a file the user names. The reason alone
// when it cannot be ("No space left on device"); the old file is then as it was.
std::optional<std::string> replace_by_library_file(CalcModel model, const std::string& suffix,
                                                   const LibraryWrite& write,
                                                   const std::vector<const VarEntry*>& expected,
                                                   const std::string& path);

}  // namespace transfer
