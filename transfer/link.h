// link.h: file transfer with a calculator, through the TI link libraries.
//
// Owns one libticalcs2 calculator handle and one libticables2 cable handle whose cable is
// ours: its open, reset, send, recv and check move bytes through a ByteChannel, so the same
// code serves any way of reaching the calculator. Offers the transfers a user asks for, each
// ending in one Outcome with a message a user can act on:
//   send      a calculator file: one variable, a group (every entry) or a backup
//   receive   whatever the calculator sends from its own link menu
//   get       a variable by name, without touching the calculator (TI-83/86 silent link)
//   get_all   every variable (TI-83/86)
//   screenshot the display
//   ping      whether the calculator answers
// Also writes calculator files (write_variable, write_group).
// Every transfer blocks: run them on a link thread (LinkThread), never on the CPU thread.
// cancel() from any thread ends the running one. Files are checked before anything is sent;
// received files are named after the variable and never replace an existing file.
// All library quirks (private cable structures, error codes, update callbacks that take no
// user pointer) stay in the adapter's files: cable.cpp (the cable glue), library.cpp,
// calc_file.cpp (the calculator files) and link.cpp (the protocol driver).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transfer/byte_channel.h"

namespace transfer {

struct Progress {
  std::string label;  // what is being moved, as the library names it
  unsigned done = 0;  // bytes (or steps) of the current variable
  unsigned total = 0;
};

struct Outcome {
  bool ok = false;
  std::string message;                     // one line: what was done, or why it failed
  std::vector<std::string> files;          // files written by a receive, in order
  std::vector<std::string> warnings = {};  // lines to show before the message (a send of a
                                           // file whose only fault is its stored checksum)
};

// True for the models that answer requests on their own (TI-83, TI-86).
bool has_silent_link(int model);

// The reason a file cannot be sent to this model (missing, unreadable, not a calculator file,
// another model's by its signature, truncated or with sizes that disagree), or nothing when
// it can. A file whose only fault is its stored checksum can be sent: send() warns of it.
std::optional<std::string> check_file(const std::string& path, int model);

// The variables of the files (of one model) as one group file at path; the reason when it
// cannot be written.
std::optional<std::string> write_group(const std::vector<std::string>& files,
                                       const std::string& path);

// One variable of this model (82, 83, 85, 86) as a calculator file at path, written whole or
// not at all: the library writes it beside path under a name of its own, and it is renamed
// over path. The name is in the calculator's own characters; data is the variable's data as
// the link carries it. The reason when it cannot be written.
struct Variable {
  std::string name;
  uint8_t type = 0;
  std::vector<uint8_t> data;
};
// A calculator file is at most a variable of 64 KB with its header, or a group of such.
constexpr size_t MAX_CALCULATOR_FILE_BYTES = 16 << 20;

std::optional<std::string> write_variable(int model, const Variable& var,
                                          const std::string& comment, const std::string& path);

class Link {
 public:
  // A link to a calculator of this model (82, 83, 85, 86) over the channel, which must
  // outlive it. Nothing, and the reason in error, when the model or library is unusable.
  static std::unique_ptr<Link> open(int model, ByteChannel& channel, std::string& error);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  int model() const { return model_; }

  Outcome send(const std::string& path);
  // Waits up to `wait` for the calculator to start sending; the files go to dir.
  Outcome receive(const std::string& dir, std::chrono::milliseconds wait);
  // name as the calculator shows it ("PROG", "L1", "Str1"); the file goes to dir.
  Outcome get(const std::string& name, const std::string& dir);
  Outcome get_all(const std::string& dir);
  // Whether the calculator answers at all (a ready check where the model has one, else a
  // screenshot): to wait until it is running before the first transfer.
  Outcome ping();
  // The calculator's display, one bit a pixel, rows top to bottom, the leftmost pixel in
  // bit 7 (96 x 64 on the TI-82/83, 128 x 64 on the TI-85/86).
  Outcome screenshot(std::vector<uint8_t>& pixels);

  // Ends the running transfer (any thread); the next one starts afresh.
  void cancel();
  // Called on the link thread while a transfer runs.
  void on_progress(std::function<void(const Progress&)> callback) {
    progress_ = std::move(callback);
  }
  // How long the cable waits for a byte or for the calculator to take one (default 1.5 s).
  void set_timeout(std::chrono::milliseconds timeout);

  struct Impl;  // the library handles (cable.h)

 private:
  Link(int model, ByteChannel& channel);
  Outcome fetch(const std::string& name, const std::string& dir, bool every);

  int model_;
  ByteChannel& channel_;
  std::unique_ptr<Impl> impl_;
  std::function<void(const Progress&)> progress_;
  std::atomic<bool> cancelled_{false};
  bool heard_ = false;  // the calculator has sent a byte in this transfer
  std::optional<std::chrono::steady_clock::time_point> deadline_;

  friend struct CableAccess;
};

}  // namespace transfer
