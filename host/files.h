// files.h: the rules for the files the program reads and writes: the ROM and RAM images, the
// snapshot, a script's pictures and received variables, the monitor's symbol files and trace.
//
// Offers host_read_file (a regular file of an exact size, opened without ever waiting),
// host_read_whole (a regular file of at most a given size), host_check_readable and
// host_check_replaceable (what a command will read or replace, looked at before it starts),
// host_replace_file (a new file beside the old one, renamed over it), host_move_new (a file
// moved to a name nothing has), host_open_output (a stream of lines, as the trace writes),
// host_remove_stale_temporaries, ScratchDirectory, host_file_exists, host_directory_exists,
// host_real_path (where a name's symbolic links lead) and FileLock (one program per RAM
// image).
// Calls the POSIX file system.
//
//   replace: lstat(target) regular or missing -> mkstemp(".zelkora-<hash>-XXXXXX" beside it),
//            locked while it is written -> write -> fsync -> rename over the target
//            -> fsync(directory)
//
// Only regular files are read or replaced: a FIFO, a device or a directory under the name is
// refused with the reason before anything is opened, so nothing blocks and nothing is written
// through. The temporary file is created exclusively under a new name, so a file or a symbolic
// link planted beside the target is never opened, and its name is short, so any target name
// the file system allows can be saved. A program killed during a save leaves the old file
// whole; its temporary file, which no living program holds locked, is removed by the next
// replace of that file, when the next program takes the lock of that file, and at start-up
// for the snapshot.
#pragma once

#include <sys/types.h>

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

// Reads the whole regular file at path (symbolic links followed) into out; one longer than
// max_bytes is refused before it is read ("40000000 bytes long, too long for a symbol file
// (at most 16777216 bytes)"), and so is one that grows past it while it is read.
std::optional<FileFault> host_read_whole(const char* path, size_t max_bytes, const char* what,
                                         std::string* out);

// Whether path is a regular file (symbolic links followed) that can be opened for reading;
// nothing waits, and nothing is read.
std::optional<FileFault> host_check_readable(const char* path);

// Whether host_replace_file may replace path: a regular file or nothing. A symbolic link
// there is refused like any other file that is not regular.
std::optional<FileFault> host_check_replaceable(const char* path);

// Writes the bytes to a new file in path's directory and renames it over path, flushing the
// file and then the directory to the disk. Path must name a regular file or nothing (as
// host_check_replaceable says). The new file keeps the old one's permission bits (a new name
// gets 0666 less the umask). On failure the old file is as it was and no temporary file is
// left.
std::optional<FileFault> host_replace_file(const char* path, const uint8_t* data, size_t size);

// Moves the regular file `from` (not a symbolic link) to `to` in one step, unless something
// has that name at that moment: then nothing moves and the fault's error is EEXIST. Nothing
// planted at `to` is ever followed or replaced. Both must be on one file system; the file and
// the directory are flushed to the disk.
std::optional<FileFault> host_move_new(const char* from, const char* to);

// Opens path for a stream of lines (the monitor's trace): a regular file, created or emptied,
// or a character device (/dev/null, a terminal). A FIFO, a socket or a directory is refused
// without waiting for a reader, since the writer would stop whenever nobody reads. The
// descriptor in *fd.
std::optional<FileFault> host_open_output(const char* path, int* fd);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later takes its number (a lock file as standard output would collect what the
// program prints). The closed ones as a mask: bit n for descriptor n; host_closed_at_start
// gives it again.
unsigned host_open_standard_descriptors();
unsigned host_closed_at_start();

// Removes the temporary files that programs killed while replacing path left beside it:
// those no running program holds.
void host_remove_stale_temporaries(const char* path);

// A directory of our own beside `beside` (".zelkora-<what>-XXXXXX", made exclusively, mode
// 0700, so nothing can be planted in it), removed with all in it when it goes. Its path is
// empty when it could not be made (errno says why).
class ScratchDirectory {
 public:
  ScratchDirectory(const std::string& beside, const char* what);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// True when something has the name, a dangling symbolic link too; nothing is opened.
bool host_file_exists(const char* path);

// True when the name is a directory (symbolic links followed).
bool host_directory_exists(const char* path);

// The file a name stands for, with every symbolic link followed, also one that leads to a
// file not yet made; the name as given when it leads nowhere.
std::string host_real_path(const char* path);

// The advisory lock on a file, held for the life of the program so that a second program on
// the same file knows it is taken, whatever name it is given: a symbolic link, or a hard link
// that gives the same file another name in another directory. The lock is twofold: on a small
// file beside the target (".zelkora-<hash>.lock", which names the holder's process id), which
// holds whatever replaces the target under its name; and on the target itself, the file
// (device and inode) that every other name of it leads to, moved to each new file that
// replaces it. The lock file is removed on release and harmless if a killed program left it.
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
  // After path was replaced: the lock of the file moves to the new one.
  void follow(const char* path);
  void release();

 private:
  int fd_ = -1;       // the lock file
  int file_fd_ = -1;  // the target itself
  std::string name_;
};
