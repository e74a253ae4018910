// transfers.cpp: the file transfers wired into the program: -send, -get and -receive, files
// dropped on the window, the script's send and get, and what the calculator sends from its
// own link menu while a receive is armed.
//
// A transfer needs the link port in mode G, the emulated link adapter whose far end is the
// byte channel. Between two periods the port is switched to it and afterwards switched back:
// with -link K (the default) the speaker returns, with -link G a real serial adapter; with
// -link P or S a real cable owns the lines and transfers are refused. Mode K is a calculator
// with nothing plugged in, unless a receive is armed (-receive for the whole run, the
// window's command for the next variable): then the calculator that starts to send hands the
// link to that receive at once, so its first bit is the adapter's (machine/link.h,
// take_over), or, when it had begun before the receive was armed, the line it holds.
// A script's receive takes the link at once and waits for the calculator to send.
//
// Emulated time: the calculator gives up a transfer after a few seconds of its own time, which
// at -speed 0 can pass in a few milliseconds of the PC's. While a transfer runs, a calculator
// waiting for the PC side is held to at most HOLD_AHEAD of emulated time beyond the host time
// since the last byte moved: a PC side that answers within its own time-out is never given up
// on, and a link at work runs as fast as the PC allows.

#include "shell/transfers.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/files.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "shell/session.h"
#include "shell/title.h"

namespace {

using namespace std::chrono_literals;
using transfer::Outcome;

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t PERIOD_NS = 1'000'000'000 / 120;
constexpr uint64_t HOLD_AHEAD_NS = 500 * MS;  // a sixth of the firmware's three seconds
constexpr auto PING_FOR = 4s;                 // how long a calculator is given to answer
constexpr auto RECEIVE_WAIT = 5s;             // for the first byte of what the calculator sends
constexpr int DRAIN_PERIODS = 120;            // for the adapter to hand over its last byte
constexpr uint64_t TITLE_EVERY_NS = 250 * MS, LINE_EVERY_NS = 1000 * MS,
                   RESULT_SHOWN_NS = 8000 * MS;

std::string receive_dir;   // -receive; "" is the current directory
bool said_no_silent_link;  // -get on the TI-82/85 is answered once, and fails a scripted run
bool receive_armed;        // -receive: what the calculator sends is received all along

Outcome failed(std::string message) { return {false, std::move(message), {}}; }

// "prog.83p: no such file" as "no such file": the order names the file already.
std::string without_name(const std::string& reason, const std::string& name) {
  const std::string prefix = name + ": ";
  return reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason;
}

// The calculator is asked until it answers, for PING_FOR at most: a calculator still starting
// up answers a moment later. The reason when it never does.
std::optional<std::string> wait_until_ready(transfer::Link& link,
                                            const std::atomic<bool>& stopping) {
  const auto until = std::chrono::steady_clock::now() + PING_FOR;
  std::string why;
  do {
    const Outcome o = link.ping();
    if (o.ok) return std::nullopt;
    why = without_name(o.message, "the calculator is not ready");
  } while (!stopping && std::chrono::steady_clock::now() < until);
  return why;
}

// A received variable is written into a directory of our own beside the file the script named
// (host/files.h: ScratchDirectory) and renamed over it, so a failed get leaves the file as it
// was.

// A message about a file in the scratch directory names the file the script asked for.
std::string as_named(std::string message, const ScratchDirectory& scratch,
                     const std::string& file) {
  const std::string& dir = scratch.path();
  for (size_t at; (at = message.find(dir)) != std::string::npos;) {
    const size_t end = message.find(": ", at);
    message.replace(at, (end == std::string::npos ? message.size() : end) - at, file);
  }
  return message;
}

// The file made in the scratch directory replaces `file` as the RAM image is replaced
// (host/files.h): whole, and only a regular file or none, so that a device, a FIFO or a
// symbolic link there is never written through or replaced.
std::optional<std::string> replace_with(const std::string& made, const std::string& file) {
  std::string bytes;
  std::optional<FileFault> fault = host_read_whole(
      made.c_str(), transfer::MAX_CALCULATOR_FILE_BYTES, "a calculator file", &bytes);
  if (!fault)
    fault = host_replace_file(file.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size());
  if (fault) return "could not write " + file + ": " + fault->reason;
  return std::nullopt;
}

// A script's get or receive: the variable (or every one, as a group) into exactly the file it
// named.
Outcome get_into(transfer::Link& link, const TransferOrder& o) {
  const bool receive = o.kind == TransferOrder::Receive;
  const std::string verb = receive ? "receive " + o.file : "get " + o.what;
  std::error_code ec;
  if (o.kind == TransferOrder::GetAll && std::filesystem::is_directory(o.file, ec))
    return link.get_all(o.file);  // a file for each variable, as -get all writes them
  const ScratchDirectory scratch(o.file, "get");
  if (scratch.path().empty())
    return failed(verb + " failed: cannot write beside " + o.file + ": " + std::strerror(errno));
  const std::string& dir = scratch.path();
  Outcome got = receive                           ? link.receive(dir, RECEIVE_WAIT)
                : o.kind == TransferOrder::GetAll ? link.get_all(dir)
                                                  : link.get(o.what, dir);
  // What came of a get all that missed some is written all the same.
  if (!got.ok && (o.kind != TransferOrder::GetAll || got.files.empty()))
    return failed(as_named(got.message, scratch, o.file));
  if (got.files.empty())
    return failed(verb + ": the calculator holds no variable; " + o.file + " is not written");
  std::string made = got.files.front();
  if (o.kind == TransferOrder::GetAll || got.files.size() > 1) {
    made = scratch.path() + "/all";
    if (const std::optional<std::string> why = transfer::write_group(got.files, made)) {
      uintmax_t bytes = 0;
      for (const std::string& f : got.files) bytes += std::filesystem::file_size(f, ec);
      if (bytes > 0xFFFF)
        return failed(verb +
                      " failed: the variables take more than the 64 KB a group file holds; " +
                      verb + " into a folder (" + o.file + " a directory) writes a file for each");
      return failed(verb + " failed: " + as_named(*why, scratch, o.file));
    }
  }
  if (const std::optional<std::string> why = replace_with(made, o.file))
    return failed(verb + " failed: " + *why);
  if (!got.ok) {
    const size_t missed = got.message.find("could not fetch");
    return {
        false,
        verb + ": " + o.file + " holds the others; " +
            as_named(got.message.substr(missed == std::string::npos ? 0 : missed), scratch, o.file),
        {o.file}};
  }
  return {true, "received " + o.file, {o.file}};
}

// The order on the link thread: what it needs checked first, then the transfer.
Outcome carry_out(transfer::Link& link, const TransferOrder& o, const std::string& dir,
                  const std::atomic<bool>& stopping, std::atomic<bool>& answered) {
  const bool asks = o.kind == TransferOrder::Send || transfer::has_silent_link(link.model());
  if (o.kind == TransferOrder::Send) {
    if (const std::optional<std::string> why = transfer::check_file(o.what, link.model()))
      return failed("send " + o.what + " refused: " + without_name(*why, o.what));
  }
  if (o.kind != TransferOrder::Receive && asks && !answered) {
    const std::string verb = o.kind == TransferOrder::Send ? "send " + o.what : "get " + o.what;
    if (const std::optional<std::string> why = wait_until_ready(link, stopping))
      return failed(verb + " failed: " + *why);
    answered = true;
  }
  Outcome out;
  switch (o.kind) {
    case TransferOrder::Send: out = link.send(o.what); break;
    case TransferOrder::Get:
      out = o.file.empty() ? link.get(o.what, dir) : get_into(link, o);
      break;
    case TransferOrder::GetAll: out = o.file.empty() ? link.get_all(dir) : get_into(link, o); break;
    case TransferOrder::Receive:
      out = o.file.empty() ? link.receive(dir, RECEIVE_WAIT) : get_into(link, o);
      break;
  }
  if (!out.ok) answered = false;
  return out;
}

TransferManager& manager() {
  if (!session.transfers) {
    session.transfers = std::make_unique<TransferManager>(receive_dir);
    if (receive_armed) session.transfers->arm(true);
  }
  return *session.transfers;
}

// The mode-K cable: the speaker's clicks, and the link handed to a receive when the
// calculator starts to send.
class Receiving final : public LinkCable {
 public:
  explicit Receiving(std::unique_ptr<LinkCable> speaker) : speaker_(std::move(speaker)) {}
  void speaker(bool high) override {
    if (speaker_) speaker_->speaker(high);
  }
  bool take_over() override { return manager().take_over(); }

 private:
  std::unique_ptr<LinkCable> speaker_;
};

}  // namespace

// --- the manager ---------------------------------------------------------------------------------
// What runs is cancelled and what waits is dropped, each said in a line of its own.
TransferManager::~TransferManager() {
  stopping_ = true;
  if (state_ != State::Idle && !order_.script && order_.kind != TransferOrder::Receive)
    std::fprintf(stderr, "%s cancelled: Zelkora ended\n", doing().c_str());
  for (const TransferOrder& o : queue_)
    if (!o.script) std::fprintf(stderr, "%s not carried out: Zelkora ended\n", doing(o).c_str());
  thread_.reset();  // cancels what runs and joins
  if (state_ != State::Idle) restore();
}

std::string TransferManager::doing(const TransferOrder& order) {
  switch (order.kind) {
    case TransferOrder::Send: return "send " + order.what;
    case TransferOrder::Get:
    case TransferOrder::GetAll: return "get " + order.what;
    case TransferOrder::Receive: break;
  }
  return "receive";
}

bool TransferManager::open_link() {
  if (thread_) return true;
  std::unique_ptr<transfer::Link> link = transfer::Link::open(CALC, channel_, link_error_);
  if (!link) return false;
  link->on_progress([this](const transfer::Progress& p) {
    std::lock_guard lock(progress_mutex_);
    progress_ = p;
  });
  thread_ = std::make_unique<transfer::LinkThread>(std::move(link));
  return true;
}

void TransferManager::queue(TransferOrder order) { queue_.push_back(std::move(order)); }

// The port goes to the in-process adapter; what an earlier transfer left in the channel is
// not this one's.
void TransferManager::attach() {
  saved_link_ = LINK;
  LINK = 'G';
  link_reset_adapter();
  channel_.to_calc.clear();
  channel_.from_calc.clear();
  link_attach(&cable_);
  moved_at_start_ = anchor_moved_ = cable_.moved();
  anchor_period_ = periods_;
  started_ns_ = anchor_ns_ = last_line_ns_ = host_now_ns();
  last_title_ns_ = 0;
  std::lock_guard lock(progress_mutex_);
  progress_ = {};
}

void TransferManager::restore() {
  LINK = saved_link_;
  link_reset_adapter();
  link_attach(session.cable.get());
}

void TransferManager::start(TransferOrder order) {
  order_ = std::move(order);
  if (LINK == 'P' || LINK == 'S') {
    finish(
        failed(doing() + " refused: the link port is on a real " +
               std::string(LINK == 'P' ? "parallel" : "serial") + " cable (-link " +
               static_cast<char>(LINK) +
               "); file transfers need -link K (the default) or a serial link adapter (-link G)"));
    return;
  }
  if (!open_link()) {
    finish(failed(doing() + " failed: " + link_error_));
    return;
  }
  const bool held = LINK == 'K' && (LinkReg == 1 || LinkReg == 2);
  attach();
  if (order_.kind == TransferOrder::Receive && held) link_take_held_bit();
  std::string dir = receive_dir_;
  future_ = thread_->post([o = order_, dir, this](transfer::Link& link) {
    return carry_out(link, o, dir, stopping_, answered_);
  });
  state_ = State::Running;
}

void TransferManager::arm(bool whole_run) { (whole_run ? armed_run_ : armed_once_) = true; }

// A script's receive that waits for its turn is the one the calculator's variable is for,
// -receive or not.
static bool script_receive_waits(const std::deque<TransferOrder>& queue) {
  return !queue.empty() && queue.front().script && queue.front().kind == TransferOrder::Receive;
}

bool TransferManager::take_over() {
  const bool script = script_receive_waits(queue_);
  if (state_ != State::Idle || !(armed() || script) || !open_link()) return false;
  if (!script) {
    start_receive();
    return true;
  }
  start_receive(std::move(queue_.front()));
  queue_.pop_front();
  return true;
}

void TransferManager::start_receive(TransferOrder order) {
  order_ = std::move(order);
  attach();  // saves mode K, to which the link returns when the receive ends
  std::string dir = receive_dir_;
  future_ = thread_->post([o = order_, dir, this](transfer::Link& link) {
    return carry_out(link, o, dir, stopping_, answered_);
  });
  state_ = State::Running;
}

void TransferManager::period() {
  ++periods_;
  switch (state_) {
    case State::Idle:
      if (title_until_ns_ && host_now_ns() > title_until_ns_) {
        title_until_ns_ = 0;
        ShowTitle(nullptr);
      }
      // Armed while the calculator already waits for an answer to its first bit.
      if (armed() && !script_receive_waits(queue_) && LINK == 'K' &&
          (LinkReg == 1 || LinkReg == 2) && open_link()) {
        start_receive();
        link_take_held_bit();
        return;
      }
      if (queue_.empty()) return;
      {
        TransferOrder next = std::move(queue_.front());
        queue_.pop_front();
        start(std::move(next));
      }
      return;
    case State::Running:
      show_progress();
      if (future_.wait_for(0s) != std::future_status::ready) {
        hold_time();
        return;
      }
      outcome_ = future_.get();
      state_ = State::Draining;
      drain_periods_ = 0;
      [[fallthrough]];
    case State::Draining:
      // The library is done once the calculator took its last byte; the adapter may still
      // be showing it bit by bit.
      if ((LinkSendBit || LinkRecvBit || LinkRecvAgain || channel_.to_calc.size()) &&
          ++drain_periods_ < DRAIN_PERIODS)
        return;
      restore();
      state_ = State::Idle;
      finish(outcome_);
      return;
  }
}

// One line for the terminal and the title; a script hears it instead.
void TransferManager::finish(const Outcome& outcome) {
  std::error_code ec_ignored;
  for (const std::string& warning : outcome.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  const bool brought = cable_.moved() != moved_at_start_;
  if (order_.kind == TransferOrder::Receive && brought) armed_once_ = false;
  // What -receive took while the script's receive waited is the variable that one waits for.
  if (!order_.script && order_.kind == TransferOrder::Receive && outcome.ok &&
      outcome.files.size() == 1 && script_receive_waits(queue_)) {
    order_ = std::move(queue_.front());
    queue_.pop_front();
    const std::optional<std::string> why = replace_with(outcome.files.front(), order_.file);
    if (!why) std::filesystem::remove(outcome.files.front(), ec_ignored);
    script_end_ = why ? "receive failed: " + *why : "";
    return;
  }
  if (order_.kind == TransferOrder::Receive && !order_.script && outcome.ok &&
      !outcome.files.empty())
    run_received_ = outcome.files.front();
  if (order_.script) {
    script_end_ = outcome.ok ? "" : outcome.message;
    // A variable that came before the script's receive waited went where -receive puts them.
    if (!outcome.ok && order_.kind == TransferOrder::Receive && !run_received_.empty() &&
        outcome.message.ends_with("the calculator sent nothing"))
      *script_end_ += "; what it sent before went to " + run_received_ + " (-receive)";
    return;
  }
  // A receive that brought bytes and failed lost a variable the calculator sent.
  if (!outcome.ok && (order_.kind != TransferOrder::Receive || brought)) ++failures_;
  // A line pulled that brought no byte (a program clicking the speaker, a calculator that
  // gave up at once) is no transfer worth a line.
  if (order_.kind == TransferOrder::Receive && !outcome.ok && !brought) {
    ShowTitle(nullptr);
    return;
  }
  std::fprintf(stderr, "%s\n", outcome.message.c_str());
  const std::string title = outcome.ok ? outcome.message : doing() + " FAILED (see the terminal)";
  ShowTitle(title.c_str());
  title_until_ns_ = host_now_ns() + RESULT_SHOWN_NS;
}

void TransferManager::show_progress() {
  if (order_.script) return;
  const uint64_t now = host_now_ns();
  const bool title = session.window && now - last_title_ns_ >= TITLE_EVERY_NS;
  const bool line = now - started_ns_ >= LINE_EVERY_NS && now - last_line_ns_ >= LINE_EVERY_NS;
  if (!title && !line) return;
  transfer::Progress p;
  {
    std::lock_guard lock(progress_mutex_);
    p = progress_;
  }
  std::string text =
      order_.kind == TransferOrder::Receive ? "receiving from the calculator" : doing();
  if (order_.kind == TransferOrder::Send) text = "sending " + order_.what;
  if (!p.label.empty()) text += ": " + p.label;
  if (p.total > 0) text += " " + std::to_string(p.done * 100ull / p.total) + "%";
  if (p.label.empty() && p.total == 0) text += ": waiting for the calculator";
  if (title) {
    ShowTitle(text.c_str());
    last_title_ns_ = now;
  }
  if (line) {
    std::fprintf(stderr, "%s\n", text.c_str());
    last_line_ns_ = now;
  }
}

// Emulated time may run ahead of host time since the last byte by HOLD_AHEAD_NS; past that the
// period waits for the PC side (or the transfer's end), a millisecond at a time.
void TransferManager::hold_time() {
  uint64_t now = host_now_ns();
  if (cable_.moved() != anchor_moved_) {
    anchor_moved_ = cable_.moved();
    anchor_period_ = periods_;
    anchor_ns_ = now;
    return;
  }
  const uint64_t emulated = (periods_ - anchor_period_) * PERIOD_NS;
  while (emulated > now - anchor_ns_ + HOLD_AHEAD_NS && channel_.to_calc.size() == 0 &&
         future_.wait_for(0s) != std::future_status::ready) {
    host_sleep_until(now + MS);
    now = host_now_ns();
  }
}

std::optional<std::string> TransferManager::script_end() {
  std::optional<std::string> end = std::move(script_end_);
  script_end_.reset();
  return end;
}

// --- the program's side
// ----------------------------------------------------------------------------
bool SetReceiveDir(const char* dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    FileFailure = ec                                 ? ec.message()
                  : std::filesystem::exists(dir, ec) ? "not a directory"
                                                     : "No such file or directory";
    return false;
  }
  receive_dir = dir;
  receive_armed = true;
  // Chosen in the menu while the program runs: as -receive would have it from the start.
  if (session.transfers) {
    session.transfers->set_receive_dir(receive_dir);
    session.transfers->arm(true);
  }
  return true;
}

const std::string& ReceiveDir() { return receive_dir; }

void ArmReceive() {
  manager().arm(false);
  std::printf("Receive armed: the next variable the calculator sends goes to %s\n",
              receive_dir.empty() ? "the current directory" : receive_dir.c_str());
  std::fflush(stdout);
  ShowTitle("receive armed: send from the calculator");
}

void SendFile(const std::string& path) { manager().queue({TransferOrder::Send, path, "", false}); }

void GetVariable(const std::string& name) {
  if (!transfer::has_silent_link(CALC)) {
    if (!said_no_silent_link)
      std::fprintf(
          stderr,
          "-get %s: the TI-%d has no silent link and cannot be asked for a variable; send it from "
          "the calculator (Zelkora's firmware: Y=, choose it, ENTER) and it is received into the "
          "-receive folder\n",
          name.c_str(), CALC);
    said_no_silent_link = true;
    return;
  }
  manager().queue({name == "all" ? TransferOrder::GetAll : TransferOrder::Get, name, "", false});
}

std::unique_ptr<LinkCable> ReceivingCable(std::unique_ptr<LinkCable> speaker) {
  return std::make_unique<Receiving>(std::move(speaker));
}

void TransferService() {
  if (session.transfers) session.transfers->period();
}

void ScriptTransfer(const std::string& name, const std::string& file) {
  if (name.empty()) {
    manager().queue({TransferOrder::Send, file, "", true});
  } else {
    manager().queue({name == "all" ? TransferOrder::GetAll : TransferOrder::Get, name, file, true});
  }
}

std::optional<std::string> ScriptTransferEnd() { return manager().script_end(); }

void ScriptReceive(const std::string& file) {
  manager().queue({TransferOrder::Receive, "", file, true});
}

bool TransferRunning() { return session.transfers && session.transfers->busy(); }

bool TransfersFailed() {
  return said_no_silent_link || (session.transfers && session.transfers->failures() > 0);
}
