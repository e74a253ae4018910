// file_chooser.h: the desktop's own file chooser, run as zenity in a process of its own, so
// that the calculator and its window run on while the user chooses.
//
// Offers zenity_available (zenity on PATH), FileChooser::start and poll, and check_typed_path
// (what is wrong with a path typed in the window's own fall-back, for each kind of choice).
// Calls posix_spawn, waitpid and the file system.
//
//   start: zenity --file-selection [--multiple | --directory | --save --confirm-overwrite]
//          --filename=<folder>/ --file-filter=... (not for a folder)
//          stdout -> a pipe read without waiting, stderr -> /dev/null (GTK's warnings)
//   poll:  still running | the paths chosen (exit 0) | cancelled (exit 1) | failed (else)
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/window.h"

// zenity on PATH (ZELKORA_FILE_CHOOSER=typed asks for the window's own typed path instead).
// What zenity is started with: the kind of choice; the folder it opens in (`start` made
// absolute, else the last folder chosen from, else the current one); filters for calculator
// files, RAM images, ROM images and all files, the one the title names first.
std::vector<std::string> zenity_arguments(Window::Choose kind, const std::string& title,
                                          const std::string& start);
bool zenity_available();
// The folder of the last choice made in the desktop's chooser or the typed path, absolute ("" before
// any); a folder remembered from an earlier run is set the same way.
std::string file_chooser_last_folder();
void set_file_chooser_last_folder(const std::string& folder);

class FileChooser {
 public:
  // The chooser running; nullptr when it could not be started.
  static std::unique_ptr<FileChooser> start(Window::Choose kind, const std::string& title,
                                            const std::string& start);
  ~FileChooser();  // a chooser still open is closed
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  struct Outcome {
    bool failed = false;             // zenity could not show its dialog
    std::vector<std::string> paths;  // none: cancelled
  };
  // Nothing while the user is still choosing.
  std::optional<Outcome> poll();

 private:
  FileChooser() = default;
  pid_t pid_ = -1;
  bool folder_ = false;
  int out_ = -1;
  std::string read_;
};

// What is wrong with a typed path for a choice of that kind, as the dialog says it under the
// field; "" when it will do. A leading ~/ stands for the home directory.
std::string check_typed_path(Window::Choose kind, const std::string& path);
// The path as the program uses it: ~/ expanded.
std::string typed_path(const std::string& path);
