// host_link.h: the computer's side of the link protocol, in-process and with no library, for
// the browser build (the TI link libraries need GLib).
//
// Owns one transfer at a time and the bytes on their way: HostLink is the LinkCable at the far
// end of the link port's mode G, so the calculator takes each packet byte by byte as it reads
// its port, and every byte it sends is taken into a packet at once. Each packet the calculator
// sends is answered within the same read or write of its port: nothing waits on a thread, and
// the time-outs count in the calculator's own time (periods of 1/120 s): 3 s without a byte,
// and for the first byte 5 s (TI-83/86) or 30 s (TI-82/85, whose system takes a variable only
// once its user has chosen RECEIVE in its link menu).
// Offers the transfers the desktop's link makes through libticalcs2, on the same bytes:
//   send      variables (a file's one, or a group's every one)
//   list      the calculator's directory (TI-83/86)
//   get       one variable by name, get_all every one (TI-83/86), as the desktop's -get does
//   receive   what the calculator sends from its own link menu (every model)
// Calls the link port (machine/link.h): between two periods, step() and the starts set its mode
// (G while a transfer runs, K again once the adapter is idle) and attach this cable.
//
//   start -> LINK = G, cable attached -> [calculator reads and writes its port] -> step(periods)
//         -> Done or Failed, message() -> adapter idle -> LINK = K
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "machine/link.h"
#include "transfer/tifile.h"

namespace transfer {

class HostLink final : public LinkCable {
 public:
  enum class State { Idle, Running, Done, Failed };

  explicit HostLink(int model) : model_(model) {}
  ~HostLink() override;
  HostLink(const HostLink&) = delete;
  HostLink& operator=(const HostLink&) = delete;

  int model() const { return model_; }
  // The cable the link port has in mode K (the speaker), attached again when a transfer ends
  // and given the speaker's level while a receive waits; none by default.
  void set_idle_cable(LinkCable* cable) { idle_ = cable; }

  // Each start is refused (false, the reason in message()) while a transfer runs or when the
  // model cannot do it. `what` names the transfer in its messages (the file's name).
  bool send(std::vector<TiVar> vars, const std::string& what);
  bool list();
  bool get(const std::string& name);  // as the calculator shows it: "PROG", "L1", "Str1"
  bool get_all();
  // Waits for the calculator to send, for as long as it takes (cancel() ends the wait).
  bool receive();
  void cancel();

  // Between two periods, with the count of periods run: time-outs, and the end of a transfer.
  void step(uint64_t periods);

  State state() const { return state_; }
  bool busy() const { return state_ == State::Running; }
  // What was done, or why it failed: one line, as the desktop says it.
  const std::string& message() const { return message_; }
  // Progress of the variable under way: data bytes moved and their total; its name.
  unsigned done() const { return done_; }
  unsigned total() const { return total_; }
  const std::string& label() const { return label_; }
  // The directory of the last list, get or get_all (each variable's name, type and size);
  // the variables received.
  struct Listed {
    std::string name;
    uint8_t type = 0;
    unsigned size = 0;
  };
  const std::vector<Listed>& listed() const { return listed_; }
  const std::vector<TiVar>& received() const { return received_; }

  // The calculator's end: mode G, and mode K while a receive waits.
  bool byte_waiting() override { return !out_.empty(); }
  int take_byte() override;
  void send_byte(uint8_t byte) override;
  bool take_over() override;
  void speaker(bool on) override {
    if (idle_) idle_->speaker(on);
  }

 private:
  enum class Op { None, Send, List, Get, GetAll, Receive };
  // clang-format off
  enum class Wait {
    Nothing,
    AckOfHeader,  // send: after RTS or VAR
    Clear,        // send: CTS or SKIP/EXIT
    AckOfData,
    AckOfEot,     // send (TI-82/85) and receive: the end
    AckOfRequest,
    Free,         // directory: the free memory
    Listing,      // directory: VAR or EOT
    Header,       // get: VAR or SKIP/EXIT
    AckOfCts,
    Data,
    Incoming,     // receive: VAR or EOT
  };
  // clang-format on

  bool begin(Op op);
  bool start_listing(Op op, const std::string& what, const std::string& name);
  void attach_link();
  void packet(uint8_t command, const std::vector<uint8_t>& data = {}, bool with_data = false);
  std::vector<uint8_t> header(const std::string& name, uint8_t type, size_t size,
                              bool request) const;
  bool parse_header(const std::vector<uint8_t>& data, Listed& var) const;
  void on_packet(uint8_t command, const std::vector<uint8_t>& data);
  void send_next();
  void request_next();
  void finish(bool ok, const std::string& message);
  void fail(const std::string& why);
  bool silent() const { return model_ == 83 || model_ == 86; }
  bool settings(uint8_t type) const;
  std::string shown(const Listed& v) const {
    return var_display_name(model_, {v.name, v.type, {}});
  }

  int model_;
  Op op_ = Op::None;
  Wait wait_ = Wait::Nothing;
  State state_ = State::Idle;
  std::string what_, message_, label_, name_;
  unsigned done_ = 0, total_ = 0;

  std::vector<TiVar> vars_;    // to send
  std::vector<Listed> asked_;  // to ask for
  size_t next_ = 0;
  std::vector<Listed> listed_;
  std::vector<TiVar> received_;
  std::string missed_;
  Listed incoming_;

  std::deque<uint8_t> out_;
  std::vector<uint8_t> last_sent_;      // sent again when the calculator answers ERR
  std::vector<uint8_t> in_;             // the packet the calculator is sending
  uint64_t taken_ = 0, data_from_ = 0;  // bytes the calculator took; where our DATA's data began
  uint64_t taken_at_start_ = 0;         // taken_ before this transfer's first byte
  bool sending_data_ = false;

  uint64_t now_ = 0;  // the period count of the last step
  bool stepped_ = false;
  uint64_t quiet_ = 0;          // periods since a byte moved
  bool waits_forever_ = false;  // a receive waiting for the calculator to begin
  bool draining_ = false;       // ended: waiting for the adapter to be idle
  uint64_t drained_for_ = 0;    // periods since it ended
  bool attached_ = false;
  LinkCable* idle_ = nullptr;
};

}  // namespace transfer
