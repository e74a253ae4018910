// transfers.h: the file transfers of the running program.
//
// Owns the link that libticalcs2 drives (a transfer::LinkThread over a ByteChannel, made at
// the first transfer), the in-process cable that carries the channel to the link port
// (transfer::ChannelCable), the transfers waiting their turn and the one that runs.
// Offers the program's transfers (SendFile, GetVariable, ArmReceive, TransferService, a
// script's ScriptTransfer and ScriptReceive) and TransferManager: queue (a send or get from
// the command line, a dropped file or a script, a script's receive), arm (a receive for the whole run, or for the next variable),
// take_over (the calculator starts to send in mode K: the armed receive into the -receive
// folder), period (the work between two periods) and script_end (how a script's transfer
// ended).
// Calls transfer/, the link port's mode and cable (machine/link.h), the title and the
// terminal.
//
//   queued -> between two periods: LINK and the cable saved, LINK = G, the adapter reset,
//             the ChannelCable attached -> on the link thread: the file checked, the
//             calculator asked until it answers, the transfer; meanwhile each period shows the
//             progress and keeps emulated time from running ahead of the PC side -> the
//             outcome -> the adapter idle (or a second gone) -> mode and cable back -> one line
//
// The CPU thread never waits for the link thread: it looks at the channel's queues and at
// the transfer's future between periods.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "machine/link.h"
#include "transfer/channel_cable.h"
#include "transfer/link_thread.h"

// -receive: where variables go that the calculator sends on its own and that -get fetches, and
// a receive armed for the whole run; false (and why, in FileFailure) when it is not a directory.
bool SetReceiveDir(const char* dir);
const std::string& ReceiveDir();  // "" is the current directory
// The window's receive command: what the calculator sends next is received into the -receive
// folder (the current directory by default), also when it has already begun to send.
void ArmReceive();
// -send and a file dropped on the window: sent once the calculator answers, after those before.
void SendFile(const std::string& path);
// -get NAME, or -get all: fetched into the -receive folder. On the TI-82 and TI-85, which
// cannot be asked, says so once.
void GetVariable(const std::string& name);
// The cable of mode K: the speaker (or none) and, when the calculator starts to send while a
// receive is armed, that receive, which takes the link over. With none armed the calculator
// has nothing plugged in.
std::unique_ptr<LinkCable> ReceivingCable(std::unique_ptr<LinkCable> speaker);
// Between two periods, in both services: starts, follows and ends the transfers.
void TransferService();
// A script's send (no name) or get of NAME into FILE ("all": every variable, as one group
// file); then, between periods, nothing while it runs and its end ("" or why it failed).
void ScriptTransfer(const std::string& name, const std::string& file);
std::optional<std::string> ScriptTransferEnd();
// A script's receive: waits for what the calculator sends, into FILE (several variables as one
// group file), and ends as ScriptTransferEnd tells.
void ScriptReceive(const std::string& file);
// A transfer runs or waits: a scripted run finishes it before it ends.
bool TransferRunning();
// A send or get of the command line (or of a file dropped on the window) failed.
bool TransfersFailed();

// What runs the transfers, made by the first one (session.transfers).

struct TransferOrder {
  enum Kind { Send, Get, GetAll, Receive } kind;
  std::string what;     // the file to send, or the variable's name
  std::string file;     // a script's get or receive: the file it goes to ("": the -receive folder)
  bool script = false;  // a script's: it hears the outcome, and nothing is printed
};

class TransferManager {
 public:
  explicit TransferManager(std::string receive_dir) : receive_dir_(std::move(receive_dir)) {}
  ~TransferManager();
  TransferManager(const TransferManager&) = delete;
  TransferManager& operator=(const TransferManager&) = delete;

  void queue(TransferOrder order);
  // What the calculator sends in mode K is received while a receive is armed: for the whole
  // run (-receive), or for the next variable (the window's command; a receive that brought
  // nothing, a click of the speaker, leaves it armed).
  void arm(bool whole_run);
  // In mode K, the calculator pulls a line to send: true when an armed receive takes the link
  // over (the channel's cable is then attached); false when none is armed or another
  // transfer runs, and the calculator has nothing plugged in.
  bool take_over();
  // Between two periods: starts the next transfer, follows the one that runs, ends it.
  void period();
  // Where received variables go from the next transfer on.
  void set_receive_dir(std::string dir) { receive_dir_ = std::move(dir); }
  // A transfer runs or waits its turn.
  bool busy() const { return state_ != State::Idle || !queue_.empty(); }
  // Once the script's transfer has ended: "" when it went well, else why it failed.
  std::optional<std::string> script_end();
  // The sends and gets that failed, of the command line and dropped on the window.
  int failures() const { return failures_; }

 private:
  enum class State { Idle, Running, Draining };

  bool open_link();
  bool armed() const { return armed_run_ || armed_once_; }
  void start_receive(TransferOrder order = {TransferOrder::Receive, "", "", false});
  void start(TransferOrder order);
  void attach();
  void restore();
  void finish(const transfer::Outcome& outcome);
  void show_progress();
  void hold_time();
  static std::string doing(const TransferOrder& order);
  std::string doing() const { return doing(order_); }

  std::string receive_dir_;
  std::deque<TransferOrder> queue_;
  transfer::ByteChannel channel_;
  transfer::ChannelCable cable_{channel_};
  std::unique_ptr<transfer::LinkThread> thread_;
  std::string link_error_;

  State state_ = State::Idle;
  TransferOrder order_{};
  std::future<transfer::Outcome> future_;
  transfer::Outcome outcome_;
  uint8_t saved_link_ = 'K';
  uint64_t moved_at_start_ = 0;
  int drain_periods_ = 0;
  std::optional<std::string> script_end_;
  std::string run_received_;  // the files the last receive of -receive wrote, for a script's
  int failures_ = 0;
  bool armed_run_ = false, armed_once_ = false;

  // Shared with the link thread.
  std::atomic<bool> stopping_{false};
  std::atomic<bool> answered_{false};  // the calculator answered since the last failure
  std::mutex progress_mutex_;
  transfer::Progress progress_;

  // Emulated time against host time since the channel last moved a byte.
  uint64_t periods_ = 0;
  uint64_t anchor_moved_ = 0, anchor_period_ = 0, anchor_ns_ = 0;

  // Reports.
  uint64_t started_ns_ = 0, last_title_ns_ = 0, last_line_ns_ = 0, title_until_ns_ = 0;
};
