// files.h: the rules for the files the program reads and writes whole: the ROM and RAM
// images and the snapshot.
//
// Offers host_read_file (a regular file of an exact size, opened without ever waiting),
// host_replace_file (a new file beside the old one, renamed over it), host_file_exists,
// host_real_path (where a name's symbolic links lead) and FileLock (one program per RAM
// image).
// Calls the POSIX file system.
//
//   replace: lstat(target) regular or missing -> mkstemp(".zelkora-<hash>-XXXXXX" beside it)
//            -> write -> fsync -> rename over the target -> fsync(directory)
//
// Only regular files are read or replaced: a FIFO, a device or a directory under the name is
// refused with the reason before anything is opened, so nothing blocks and nothing is written
// through. The temporary file is created exclusively under a new name, so a file or a symbolic
// link planted beside the target is never opened, and its name is short, so any target name
// the file system allows can be saved. A program killed during a save leaves the old file
// whole; its temporary file is removed when the next program takes the lock of that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Why a file could not be read, written or locked: the errno of the step that failed (0 when
// the file is there but is not what was asked for) and the reason, as a user reads it after
// the file's name ("No such file or directory", "not a regular file but a FIFO").
struct FileFault {
  int error;
  std::string reason;
};

// Reads the regular file at path (symbolic links followed), which must be exactly `size`
// bytes long, into out. `what` names the file's kind for the reason of a wrong size ("a TI-83
// ROM image" gives "5 bytes long, but a TI-83 ROM image is 262144 bytes").
std::optional<FileFault> host_read_file(const char* path, uint8_t* out, size_t size,
                                        const char* what);

// Writes the bytes to a new file in path's directory and renames it over path, flushing the
// file and then the directory to the disk. Path must name a regular file or nothing; a
// symbolic link there is refused like any other file that is not regular. The new file keeps
// the old one's permission bits (a new name gets 0666 less the umask). On failure the old
// file is as it was and no temporary file is left.
std::optional<FileFault> host_replace_file(const char* path, const uint8_t* data, size_t size);

// True when something has the name, a dangling symbolic link too; nothing is opened.
bool host_file_exists(const char* path);

// The file a name stands for, with every symbolic link followed, also one that leads to a
// file not yet made; the name as given when it leads nowhere.
std::string host_real_path(const char* path);

// The advisory lock on a file, held for the life of the program so that a second program on
// the same file knows it is taken. The lock lives in a small file beside the target
// (".zelkora-<hash>.lock", which names the holder's process id), because the target itself is
// replaced by every save; it is removed on release and harmless if a killed program left it.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Takes the lock of path (symbolic links followed), releasing any held before, and removes
  // the temporary files that programs killed while replacing that file left. A lock that
  // another program holds is a fault ("in use by another Zelkora (process 1234)"). Where the
  // lock file cannot be made (a read-only or missing directory) nothing can be saved either,
  // so the program goes on without the lock.
  std::optional<FileFault> take(const char* path);
  void release();

 private:
  int fd_ = -1;
  std::string name_;
};
