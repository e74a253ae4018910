// files.cpp: whole files read and replaced safely, and the lock of a RAM image (in a library of
// its own, which needs nothing but POSIX, so that the script, debugger and transfer front ends
// and tests can use it without the window).
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A file descriptor closed when it goes out of scope.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  int take() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

FileFault os_fault(int error) { return {error, std::strerror(error)}; }

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "of an unknown kind";
}

FileFault not_regular(mode_t mode) {
  return {S_ISDIR(mode) ? EISDIR : 0, std::string("not a regular file but ") + kind_of(mode)};
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name part of a target's temporary and lock files: short whatever the target's length,
// and the same for every program that works on that target.
std::string stem(const std::string& base) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : base) h = (h ^ c) * 0x100000001b3ull;
  char s[32];
  std::snprintf(s, sizeof s, ".zelkora-%016llx", static_cast<unsigned long long>(h));
  return s;
}

constexpr size_t RANDOM_PART = 7;  // "-XXXXXX" after the stem of a temporary file

bool read_all(int fd, uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The umask as the kernel reports it: reading it with umask() would set it to 0 for a moment,
// and a file another thread made in that moment (the link thread writes received variables)
// would get no umask at all. Old kernels without the line fall back to that.
mode_t current_umask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The rename is on the disk only once the directory is.
bool sync_directory(const std::string& dir) {
  Fd d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0) return false;
  return fsync(d.fd) == 0 || errno == EINVAL;  // a file system that cannot sync directories
}

// A regular file opened for reading without waiting: a FIFO or a device is refused by its kind
// before it is opened (opening a FIFO waits for a writer, opening a serial device moves its
// lines), and looked at again once open, in case it was swapped in between.
std::optional<FileFault> open_regular(const char* path, Fd& f, struct stat& st) {
  if (stat(path, &st) != 0) return os_fault(errno);
  if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  f.fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) return os_fault(errno);
  if (fstat(f.fd, &st) != 0) return os_fault(errno);
  if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  return std::nullopt;
}

// The temporary files of a target: the stem, a dash and mkstemp's six characters. One is
// stale when no program holds it locked: its writer locks it from its creation to its rename.
void remove_temporaries(const std::string& dir, const std::string& stem) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const std::string prefix = stem + "-";
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() != stem.size() + RANDOM_PART || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string path = dir + "/" + name;
    Fd f(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (flock(f.fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
  }
  closedir(d);
}

}  // namespace

std::optional<FileFault> host_read_file(const char* path, uint8_t* out, size_t size,
                                        const char* what) {
  Fd f(-1);
  struct stat st;
  if (std::optional<FileFault> fault = open_regular(path, f, st)) return fault;
  if (static_cast<uint64_t>(st.st_size) != size) {
    return FileFault{0, std::to_string(st.st_size) + " bytes long, but " + what + " is " +
                            std::to_string(size) + " bytes"};
  }
  if (!read_all(f.fd, out, size)) return os_fault(errno ? errno : EIO);
  return std::nullopt;
}

std::optional<FileFault> host_read_whole(const char* path, size_t max_bytes, const char* what,
                                         std::string* out) {
  Fd f(-1);
  struct stat st;
  if (std::optional<FileFault> fault = open_regular(path, f, st)) return fault;
  const auto too_long = [&](uint64_t size) {
    return FileFault{EFBIG, std::to_string(size) + " bytes long, too long for " + what +
                                " (at most " + std::to_string(max_bytes) + " bytes)"};
  };
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return too_long(st.st_size);
  out->clear();
  out->reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_fault(errno);
    if (n == 0) return std::nullopt;
    if (out->size() + static_cast<size_t>(n) > max_bytes) return too_long(out->size() + n);
    out->append(buf, static_cast<size_t>(n));
  }
}

static unsigned closed_at_start;

unsigned host_closed_at_start() { return closed_at_start; }

unsigned host_open_standard_descriptors() {
  unsigned& closed = closed_at_start;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1u << fd;
    // The lowest free number is this one: those below it are open.
    const int null = open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (null >= 0 && null != fd) close(null);
  }
  return closed;
}

std::optional<FileFault> host_check_readable(const char* path) {
  Fd f(-1);
  struct stat st;
  return open_regular(path, f, st);
}

std::optional<FileFault> host_check_replaceable(const char* path) {
  struct stat st;
  if (lstat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    return std::nullopt;
  }
  if (errno == ENOENT) return std::nullopt;
  return os_fault(errno);
}

std::optional<FileFault> host_replace_file(const char* path, const uint8_t* data, size_t size) {
  struct stat st;
  mode_t mode;
  if (lstat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = 0666 & ~current_umask();
  } else {
    return os_fault(errno);
  }

  const std::string dir = directory_of(path), target_stem = stem(base_of(path));
  remove_temporaries(dir, target_stem);
  std::string temp = dir + "/" + target_stem + "-XXXXXX";
  Fd f(mkostemp(temp.data(), O_CLOEXEC));
  if (f.fd < 0) return os_fault(errno);
  // Held until the rename, so that no other program takes the file for a killed one's.
  flock(f.fd, LOCK_EX | LOCK_NB);
  int error = 0;
  if (fchmod(f.fd, mode) != 0 || !write_all(f.fd, data, size) || fsync(f.fd) != 0) error = errno;
  if (error == 0 && rename(temp.c_str(), path) != 0) error = errno;
  // Closed after the rename: the bytes are on the disk already, so a close cannot lose them.
  close(f.take());
  if (error != 0) {
    unlink(temp.c_str());
    return os_fault(error);
  }
  if (!sync_directory(dir)) return os_fault(errno);
  return std::nullopt;
}

std::optional<FileFault> host_move_new(const char* from, const char* to) {
  {
    Fd f(open(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (f.fd < 0 || fstat(f.fd, &st) != 0) return os_fault(errno);
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    if (fsync(f.fd) != 0) return os_fault(errno);
  }
  // A rename that replaces nothing; where the file system cannot do that, a second name that
  // fails on any file there, and then the first one removed.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return os_fault(errno);
    if (link(from, to) != 0) return os_fault(errno);
    unlink(from);
  }
  if (!sync_directory(directory_of(to))) return os_fault(errno);
  return std::nullopt;
}

std::optional<FileFault> host_open_output(const char* path, int* fd) {
  Fd f(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (f.fd < 0) {
    if (errno == ENXIO) return FileFault{ENXIO, "not a regular file but a FIFO"};  // no reader
    return os_fault(errno);
  }
  struct stat st;
  if (fstat(f.fd, &st) != 0) return os_fault(errno);
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) return not_regular(st.st_mode);
  // A terminal takes its lines at its own pace.
  fcntl(f.fd, F_SETFL, fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
  *fd = f.take();
  return std::nullopt;
}

void host_remove_stale_temporaries(const char* path) {
  remove_temporaries(directory_of(path), stem(base_of(path)));
}

ScratchDirectory::ScratchDirectory(const std::string& beside, const char* what) {
  std::string pattern = directory_of(beside) + "/.zelkora-" + what + "-XXXXXX";
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool host_file_exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

bool host_directory_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string host_real_path(const char* path) {
  std::string name = path;
  for (int links = 0; links < 40; ++links) {  // the kernel's own limit of links in a row
    char resolved[PATH_MAX];
    if (realpath(name.c_str(), resolved)) return resolved;
    // A link to a file not yet made leads there.
    char target[PATH_MAX];
    const ssize_t n = readlink(name.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string to(target, static_cast<size_t>(n));
    name = to[0] == '/' ? to : directory_of(name) + "/" + to;
  }
  return name;
}

// --- the lock -------------------------------------------------------------------------------
namespace {

FileFault in_use(long pid) {
  return {EWOULDBLOCK, pid > 0 ? "in use by another Zelkora (process " + std::to_string(pid) + ")"
                               : std::string("in use by another Zelkora")};
}

long pid_in_lock_file(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Who holds the whole-file lock on the open file: the kernel's table of locks names the
// process by the file's device and inode ("1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF").
long pid_holding(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    char kind[16], device[64];
    long pid;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %63s", kind, &pid, device) == 3 &&
        std::strcmp(kind, "FLOCK") == 0 && std::strcmp(device, file) == 0)
      return pid;
  }
  return 0;
}

FileFault lock_fault(const std::string& name, int error, const std::string& why) {
  return {error, "cannot take its lock " + name + ": " + why};
}

bool same_file(int fd, const std::string& name) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The lock on the target itself, which every hard link of it shares: -1 when there is no
// file yet (or none that can be locked), -2 when another program holds it.
int lock_target(const std::string& target, long* holder) {
  Fd f(open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (flock(f.fd, LOCK_EX | LOCK_NB) == 0) return f.take();
  if (errno != EWOULDBLOCK) return -1;  // a file system without locks
  *holder = pid_holding(f.fd);
  return -2;
}

}  // namespace

std::optional<FileFault> FileLock::take(const char* path) {
  release();
  const std::string target = host_real_path(path);
  const std::string dir = directory_of(target), lock_stem = stem(base_of(target));
  const std::string name = dir + "/" + lock_stem + ".lock";
  // The holder removes the lock file on release; one who opened it just before then holds a
  // lock on a file that no longer has the name, and opens the new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd f(open(name.c_str(), flags, 0644));
    if (f.fd < 0) {
      if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT)
        return std::nullopt;
      return lock_fault(name, errno, std::strerror(errno));
    }
    struct stat st;
    if (fstat(f.fd, &st) != 0) return lock_fault(name, errno, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return lock_fault(name, 0, not_regular(st.st_mode).reason);
    if (flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return in_use(pid_in_lock_file(f.fd));
      return std::nullopt;  // a file system without locks
    }
    if (!same_file(f.fd, name)) continue;
    // The name's lock is ours; another name of the same file may still be in use.
    long holder = 0;
    const int file_fd = lock_target(target, &holder);
    if (file_fd == -2) {
      unlink(name.c_str());
      return in_use(holder);
    }
    char pid[32];
    const int len = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(f.fd, 0) == 0)
      write_all(f.fd, reinterpret_cast<const uint8_t*>(pid), static_cast<size_t>(len));
    fd_ = f.take();
    file_fd_ = file_fd;
    name_ = name;
    remove_temporaries(dir, lock_stem);
    return std::nullopt;
  }
  return lock_fault(name, EAGAIN, "it keeps being replaced");
}

void FileLock::follow(const char* path) {
  if (fd_ < 0) return;
  long holder = 0;
  const int file_fd = lock_target(host_real_path(path), &holder);
  if (file_fd < 0) return;
  if (file_fd_ >= 0) close(file_fd_);
  file_fd_ = file_fd;
}

void FileLock::release() {
  if (file_fd_ >= 0) close(file_fd_);
  file_fd_ = -1;
  if (fd_ < 0) return;
  unlink(name_.c_str());
  close(fd_);
  fd_ = -1;
  name_.clear();
}
