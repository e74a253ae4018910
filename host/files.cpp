// files.cpp: what saving a file in place needs of the file system: flushing a file through to
// the disk, the real file behind a name, and that file's permissions (in a file of its own, so
// that tests can replace the clock and signals of system.cpp without it).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/system.h"

bool host_sync_file(std::FILE* f) { return std::fflush(f) == 0 && fsync(fileno(f)) == 0; }

bool host_real_path(const char* path, char* out, size_t size) {
  static char resolved[PATH_MAX];
  if (!realpath(path, resolved) || std::strlen(resolved) >= size) return false;
  std::strcpy(out, resolved);
  return true;
}

void host_copy_permissions(const char* from, std::FILE* to) {
  struct stat st;
  if (stat(from, &st) == 0) fchmod(fileno(to), st.st_mode & 07777);
}
