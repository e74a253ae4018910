// file_chooser.cpp: zenity in a process of its own, and the checks of a typed path.
#include "host/file_chooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Runs zenity as a child process and gathers the paths it prints without making the caller wait,
// and judges paths typed by hand instead. FileChooser::start spawns the child on the command line
// from zenity_arguments, with its output on a pipe; repeated calls of poll drain that pipe until
// the child has ended, then turn its exit code and text into an outcome. last_folder is shared by
// all choosers: poll sets it after a choice, and start_path reads it when no start is given.
// check_typed_path looks only at the file system.
extern char** environ;

namespace {

// Whether a directory of PATH holds an executable of that name.
bool on_path(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t from = 0;
  // The <= visits an empty last entry too, which stands for the current folder: "/bin:" gives
  // "/bin", then from is 5, equal to the size, and dir becomes ".".
  while (from <= dirs.size()) {
    const size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
    const std::string file = dir + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// The folder of the last choice made, where a chooser given no start opens next.
std::string last_folder;

// Where zenity opens: the start given (made absolute: zenity takes a relative one from its
// own idea of a folder), else the last folder chosen from, else the current folder; never
// zenity's own default, the desktop's list of recent files.
std::string start_path(const std::string& start) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (start.empty()) {
    // The slash at the end makes zenity open inside the folder rather than take its last part as a
    // file name.
    if (!last_folder.empty()) return last_folder + "/";
    const fs::path here = fs::current_path(ec);
    // An empty result makes zenity_arguments leave out --filename.
    return ec ? "" : here.string() + "/";
  }
  if (fs::path(start).is_absolute()) return start;
  const fs::path here = fs::current_path(ec);
  return ec ? start : (here / start).string();
}

}  // namespace

std::string file_chooser_last_folder() { return last_folder; }
void set_file_chooser_last_folder(const std::string& folder) { last_folder = folder; }

namespace {
// The filters of a file chooser, the one that fits the title first (zenity shows it chosen).
std::vector<std::string> filters(const std::string& title) {
  // Each ? needs exactly one character, so game.82p matches here while game.82 falls under the RAM
  // images.
  const std::string calc =
      "--file-filter=Calculator files (.82p .83g .86p ...) | *.82? *.83? *.85? *.86?";
  const std::string ram = "--file-filter=RAM images (.82 .83 .85 .86) | *.82 *.83 *.85 *.86";
  const std::string rom = "--file-filter=ROM images (.rom .bin) | *.rom *.ROM *.bin *.BIN";
  const std::string all = "--file-filter=All files | *";
  if (title.find("ROM") != std::string::npos) return {rom, all, calc, ram};
  if (title.find("RAM image") != std::string::npos) return {ram, all, calc, rom};
  return {calc, all, ram, rom};
}

}  // namespace

std::vector<std::string> zenity_arguments(Window::Choose kind, const std::string& title,
                                          const std::string& start) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + title};
  switch (kind) {
    case Window::Choose::Open: break;
    // poll splits the output at line ends, so this separator and that loop must change together.
    case Window::Choose::OpenMany: args.insert(args.end(), {"--multiple", "--separator=\n"}); break;
    case Window::Choose::Save: args.insert(args.end(), {"--save", "--confirm-overwrite"}); break;
    case Window::Choose::Folder: args.emplace_back("--directory"); break;
  }
  const std::string from = start_path(start);
  if (!from.empty()) args.push_back("--filename=" + from);
  if (kind != Window::Choose::Folder) {
    for (const std::string& f : filters(title)) args.push_back(f);
  }
  return args;
}

bool zenity_available() {
  const char* forced = std::getenv("ZELKORA_FILE_CHOOSER");
  if (forced && std::strcmp(forced, "typed") == 0) return false;
  return on_path("zenity");
}

std::unique_ptr<FileChooser> FileChooser::start(Window::Choose kind, const std::string& title,
                                                const std::string& start) {
  std::vector<std::string> args = zenity_arguments(kind, title, start);
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until the spawn has returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 puts on its
  // standard output lacks the flag and stays open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The calculator's signal handlers are not the chooser's: it starts with the defaults.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  // A signal mask is inherited across exec, and a blocked SIGTERM would leave the destructor
  // waiting for a child that never gets it.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, "zenity", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipe_fds[1]);
  if (err != 0) {
    close(pipe_fds[0]);
    return nullptr;
  }
  // With O_NONBLOCK, a read from an empty pipe fails at once, so poll can return while the dialog
  // is still open.
  fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
  std::unique_ptr<FileChooser> c(new FileChooser);
  c->folder_ = kind == Window::Choose::Folder;
  c->pid_ = pid;
  c->out_ = pipe_fds[0];
  return c;
}

// Dropping a chooser early ends its dialog, and waitpid reaps the child so that no zombie stays.
// After an outcome pid_ is -1 and only the pipe is left to close.
FileChooser::~FileChooser() {
  if (out_ >= 0) close(out_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<FileChooser::Outcome> FileChooser::poll() {
  char buf[4096];
  // Emptying the pipe on every call also keeps a long selection from filling it and blocking
  // zenity in its write.
  for (;;) {
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n > 0) {
      read_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  // Still running: what was read so far stays in read_ for the next call.
  if (done == 0) return std::nullopt;
  // The child is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  // What it wrote before it ended is all in the pipe now.
  for (;;) {
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n > 0) {
      read_.append(buf, static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  Outcome out;
  // Exit code 0 is a choice and 1 a cancel, which gives no paths and no failure. Any other code,
  // or death by a signal (-1 here), counts as failed.
  const int code = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) {
    size_t from = 0;
    while (from < read_.size()) {
      const size_t to = std::min(read_.find('\n', from), read_.size());
      if (to > from) out.paths.push_back(read_.substr(from, to - from));
      from = to + 1;
    }
    if (!out.paths.empty()) {
      const std::filesystem::path chosen(out.paths[0]);
      last_folder = folder_ ? chosen.string() : chosen.parent_path().string();
    }
  } else if (code != 1) {
    out.failed = true;
  }
  return out;
}

std::string typed_path(const std::string& path) {
  const char* home = std::getenv("HOME");
  // Only the user's own home is expanded: "~/x" becomes HOME plus "/x", while "~name/x" is
  // returned unchanged.
  if (home && (path == "~" || path.rfind("~/", 0) == 0)) return home + path.substr(1);
  return path;
}

// Returns an empty string when the path will do, else the message to show.
std::string check_typed_path(Window::Choose kind, const std::string& typed) {
  namespace fs = std::filesystem;
  if (typed.empty()) return "Type a path.";
  const std::string path = typed_path(typed);
  std::error_code ec;
  // With ec given, status does not throw; a path that cannot be examined then counts as not
  // existing.
  const fs::file_status st = fs::status(path, ec);
  switch (kind) {
    case Window::Choose::Open:
    case Window::Choose::OpenMany:
      if (!fs::exists(st)) return "No such file.";
      if (fs::is_directory(st)) return "That is a folder; give a file in it.";
      return "";
    case Window::Choose::Folder:
      if (!fs::exists(st)) return "No such folder.";
      if (!fs::is_directory(st)) return "That is not a folder.";
      return "";
    case Window::Choose::Save: {
      if (fs::is_directory(st)) return "That is a folder; give a file name in it.";
      const fs::path parent = fs::path(path).parent_path();
      // A bare file name has an empty parent and means the current folder, so it passes.
      if (!parent.empty() && !fs::is_directory(parent, ec))
        return "No such folder: " + parent.string();
      return "";
    }
  }
  return "";
}
