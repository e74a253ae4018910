// host_link.cpp: the computer's side of the link protocol, packet by packet, as libticalcs2
// speaks it to these calculators:
//
//   send, TI-83/86   RTS -> ACK, CTS; ACK; DATA -> ACK; EOT (not answered) ... per variable
//   send, TI-82/85   VAR -> ACK, CTS; ACK; DATA -> ACK ... then EOT -> ACK
//   directory        REQ(type DIR) -> ACK, DATA(free memory); ACK; VAR; ACK ...; EOT; ACK
//   get              REQ -> ACK, VAR; ACK; CTS -> ACK, DATA; ACK (or SKIP/EXIT: none such)
//   receive          VAR; ACK; CTS -> ACK, DATA; ACK ... then EOT; ACK
//
// A SKIP/EXIT answering a send is acknowledged; one answering a request is not.
#include "transfer/host_link.h"

#include <algorithm>

namespace transfer {

namespace {

constexpr uint8_t C_VAR = 0x06, C_CTS = 0x09, C_DATA = 0x15, C_SKIP = 0x36, C_ACK = 0x56,
                  C_ERR = 0x5A, C_EOT = 0x92, C_REQ = 0xA2, C_RTS = 0xC9;
constexpr uint8_t SKIP_EXIT = 1, SKIP_SKIP = 2, SKIP_MEMORY = 3;

// The calculator's own time-outs are longer; a transfer that hears nothing this long has ended.
constexpr uint64_t TIMEOUT_PERIODS = 3 * 120;
// Until the calculator takes the first byte it may be busy, or (a TI-82/85 system) wait for its
// user to choose RECEIVE in its link menu.
constexpr uint64_t FIRST_BYTE_PERIODS_SILENT = 5 * 120, FIRST_BYTE_PERIODS_MENU = 30 * 120;
// Once a transfer has ended, the adapter gets this long to finish its byte.
constexpr uint64_t DRAIN_PERIODS = 120;

bool carries_data(uint8_t command) {
  return command == C_VAR || command == C_DATA || command == C_SKIP || command == C_REQ ||
         command == C_RTS;
}

const char* const NO_ANSWER =
    "the calculator does not answer (is it on, idle, and running a system with link support?)";

}  // namespace

HostLink::~HostLink() {
  if (attached_) {
    link_attach(idle_);
    LINK = 'K';
  }
}

bool HostLink::settings(uint8_t type) const {
  if (model_ == 83) return type >= 0x0F && type <= 0x11;  // Window, RclWindow, TblSet
  if (model_ == 86) return type >= 0x17 && type <= 0x1B;  // Func, Pol, Param, DifEq, ZRCL
  return false;
}

// --- starting -------------------------------------------------------------------------------
bool HostLink::begin(Op op) {
  if (state_ == State::Running) {
    message_ = "a transfer is under way: wait for it to end";
    return false;
  }
  op_ = op;
  state_ = State::Running;
  message_.clear();
  label_.clear();
  done_ = total_ = 0;
  next_ = 0;
  missed_.clear();
  received_.clear();
  in_.clear();
  sending_data_ = false;
  waits_forever_ = false;
  quiet_ = 0;
  taken_at_start_ = taken_ + out_.size();  // past what the last transfer left to send
  return true;
}

// Mode G with this cable; what the last transfer left to send (its last ACK) goes first.
void HostLink::attach_link() {
  draining_ = false;
  link_attach(this);
  attached_ = true;
  if (LINK != 'G') {  // else the last transfer's adapter may be in the middle of a byte
    LINK = 'G';
    link_reset_adapter();
  }
}

bool HostLink::send(std::vector<TiVar> vars, const std::string& what) {
  if (vars.empty()) {
    message_ = "send " + what + ": no variable to send";
    return false;
  }
  if (!begin(Op::Send)) return false;
  vars_ = std::move(vars);
  what_ = what;
  attach_link();
  send_next();
  return true;
}

bool HostLink::list() { return start_listing(Op::List, "list", ""); }
bool HostLink::get(const std::string& name) { return start_listing(Op::Get, "get " + name, name); }
bool HostLink::get_all() { return start_listing(Op::GetAll, "get all", ""); }

// Every request begins with the directory, as the desktop's does.
bool HostLink::start_listing(Op op, const std::string& what, const std::string& name) {
  if (!silent()) {
    message_ = what + ": the " + model_name(model_) +
               " has no silent link; send the variable from the calculator's link menu instead";
    return false;
  }
  if (!begin(op)) return false;
  what_ = what;
  name_ = name;
  listed_.clear();
  asked_.clear();
  attach_link();
  packet(C_REQ, header("", model_ == 83 ? 0x19 : 0x15, 0, true), true);
  wait_ = Wait::AckOfRequest;
  return true;
}

bool HostLink::receive() {
  if (!begin(Op::Receive)) return false;
  what_ = "receive";
  waits_forever_ = true;
  wait_ = Wait::Incoming;
  // In mode K (once the last transfer's adapter is idle): take_over() hands the port over
  // when the calculator begins to send.
  if (!draining_) link_attach(this);
  attached_ = true;
  return true;
}

void HostLink::cancel() {
  if (state_ == State::Running) fail("cancelled");
}

bool HostLink::take_over() {
  if (op_ != Op::Receive || state_ != State::Running) return false;
  quiet_ = 0;
  waits_forever_ = false;
  return true;
}

// --- bytes ----------------------------------------------------------------------------------
int HostLink::take_byte() {
  if (out_.empty()) return -1;
  const uint8_t b = out_.front();
  out_.pop_front();
  ++taken_;
  quiet_ = 0;
  if (sending_data_ && taken_ > data_from_)
    done_ = static_cast<unsigned>(std::min<uint64_t>(taken_ - data_from_, total_));
  return b;
}

void HostLink::send_byte(uint8_t byte) {
  quiet_ = 0;
  if (state_ != State::Running) return;
  waits_forever_ = false;
  in_.push_back(byte);
  if (in_.size() < 4) return;
  const uint8_t command = in_[1];
  const size_t length = in_[2] | (in_[3] << 8);
  if (wait_ == Wait::Data && command == C_DATA && in_.size() > 4)
    done_ = static_cast<unsigned>(std::min(in_.size() - 4, length));
  if (carries_data(command) && in_.size() < 4 + length + 2) return;
  std::vector<uint8_t> data;
  if (carries_data(command)) {
    data.assign(in_.begin() + 4, in_.begin() + 4 + static_cast<std::ptrdiff_t>(length));
    unsigned sum = 0;
    for (const uint8_t d : data) sum += d;
    const unsigned stored = in_[4 + length] | (in_[5 + length] << 8);
    if ((sum & 0xFFFF) != stored) {
      in_.clear();
      fail("the calculator's packet arrived damaged (its checksum is wrong)");
      return;
    }
  }
  in_.clear();
  on_packet(command, data);
}

void HostLink::packet(uint8_t command, const std::vector<uint8_t>& data, bool with_data) {
  std::vector<uint8_t> p = {static_cast<uint8_t>(model_ - 80), command,
                            static_cast<uint8_t>(with_data ? data.size() & 0xFF : 0),
                            static_cast<uint8_t>(with_data ? data.size() >> 8 : 0)};
  if (with_data) {
    unsigned sum = 0;
    for (const uint8_t d : data) sum += d;
    p.insert(p.end(), data.begin(), data.end());
    p.push_back(static_cast<uint8_t>(sum & 0xFF));
    p.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
  }
  if (command == C_DATA) {
    sending_data_ = true;
    data_from_ = taken_ + out_.size() + 4;
  }
  out_.insert(out_.end(), p.begin(), p.end());
  last_sent_ = std::move(p);
}

// A variable header: size, type, then the name: 8 bytes NUL-padded on the TI-82/83; on the
// TI-85/86 its length and itself, padded with spaces to 8 in a TI-86 RTS (an empty one is a
// NUL in a request).
std::vector<uint8_t> HostLink::header(const std::string& name, uint8_t type, size_t size,
                                      bool request) const {
  std::vector<uint8_t> h = {static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8),
                            type};
  std::string n = name.substr(0, 8);
  if (model_ == 82 || model_ == 83) {
    n.resize(8, '\0');
  } else {
    h.push_back(static_cast<uint8_t>(n.size()));
    if (model_ == 86 && !request) n.resize(8, ' ');
    if (request && n.empty()) n.push_back('\0');  // asked for by type alone: a name byte
  }
  h.insert(h.end(), n.begin(), n.end());
  return h;
}

bool HostLink::parse_header(const std::vector<uint8_t>& d, Listed& var) const {
  const bool small = model_ == 82 || model_ == 83;
  if (d.size() < (small ? 11u : 4u)) return false;
  var.size = d[0] | (d[1] << 8);
  var.type = d[2];
  if (small) {
    var.name.assign(reinterpret_cast<const char*>(&d[3]), 8);
    if (const size_t nul = var.name.find('\0'); nul != std::string::npos) var.name.resize(nul);
  } else {
    const size_t n = std::min<size_t>({d[3], d.size() - 4, 8});
    var.name.assign(reinterpret_cast<const char*>(&d[4]), n);
  }
  return true;
}

// --- the exchange ---------------------------------------------------------------------------
void HostLink::send_next() {
  if (next_ == vars_.size()) {
    if (silent()) {
      finish(true, "");
    } else {
      packet(C_EOT);
      wait_ = Wait::AckOfEot;
    }
    return;
  }
  const TiVar& v = vars_[next_];
  label_ = var_display_name(model_, v);
  done_ = 0;
  total_ = static_cast<unsigned>(v.data.size());
  sending_data_ = false;
  packet(silent() ? C_RTS : C_VAR, header(v.name, v.type, v.data.size(), false), true);
  wait_ = Wait::AckOfHeader;
}

void HostLink::request_next() {
  if (next_ == asked_.size()) {
    finish(true, "");
    return;
  }
  const Listed& v = asked_[next_];
  label_ = shown(v);
  done_ = 0;
  total_ = v.size;
  packet(C_REQ, header(v.name, v.type, v.size, true), true);
  wait_ = Wait::AckOfRequest;
}

void HostLink::on_packet(uint8_t command, const std::vector<uint8_t>& data) {
  const auto unexpected = [&] {
    char text[80];
    std::snprintf(text, sizeof text, "the calculator sent an unexpected packet (command %02X)",
                  command);
    fail(text);
  };
  if (command == C_ERR && !last_sent_.empty()) {  // our packet arrived damaged: again
    out_.insert(out_.end(), last_sent_.begin(), last_sent_.end());
    return;
  }
  switch (wait_) {
    case Wait::AckOfHeader:
      if (command != C_ACK) return unexpected();
      wait_ = Wait::Clear;
      return;
    case Wait::Clear: {
      if (command == C_SKIP) {
        packet(C_ACK);
        const uint8_t why = data.empty() ? SKIP_EXIT : data[0];
        if (why == SKIP_SKIP) {
          ++next_;
          return send_next();
        }
        if (why == SKIP_MEMORY) return fail("the calculator has no room for " + label_);
        return fail("refused by the calculator (it cancelled the transfer)");
      }
      if (command != C_CTS) return unexpected();
      packet(C_ACK);
      packet(C_DATA, vars_[next_].data, true);
      wait_ = Wait::AckOfData;
      return;
    }
    case Wait::AckOfData:
      if (command != C_ACK) return unexpected();
      done_ = total_;
      sending_data_ = false;
      ++next_;
      if (silent()) packet(C_EOT);
      return send_next();
    case Wait::AckOfEot:
      if (command != C_ACK) return unexpected();
      return finish(true, "");
    case Wait::AckOfRequest:
      if (command != C_ACK) return unexpected();
      wait_ = asked_.empty() ? Wait::Free : Wait::Header;  // the directory, or a variable
      return;
    case Wait::Free:
      if (command != C_DATA) return unexpected();
      packet(C_ACK);
      wait_ = Wait::Listing;
      return;
    case Wait::Listing: {
      if (command == C_VAR) {
        Listed v;
        if (!parse_header(data, v)) return fail("the calculator sent a damaged directory");
        listed_.push_back(v);
        packet(C_ACK);
        return;
      }
      if (command != C_EOT) return unexpected();
      packet(C_ACK);
      if (op_ == Op::List) return finish(true, "");
      // What to ask for: on the TI-82/83 a name fits a program only as prgmNAME, or when no
      // other variable bears it; the settings first for all, which the calculator never lists.
      asked_.clear();
      if (op_ == Op::GetAll) {
        for (uint8_t t = 0; t < 0x20; ++t)
          if (settings(t)) asked_.push_back({"", t, 0});
        for (const Listed& v : listed_)
          if (std::none_of(asked_.begin(), asked_.end(),
                           [&](const Listed& a) { return a.type == v.type && a.name == v.name; }))
            asked_.push_back(v);
        if (listed_.empty()) return finish(true, "get all: the calculator holds no variable");
      } else {
        const bool small = model_ == 82 || model_ == 83;
        const bool program = small && name_.size() > 4 && name_.compare(0, 4, "prgm") == 0;
        const std::string bare = program ? name_.substr(4) : name_;
        const auto is_program = [&](const Listed& v) {
          return small && (v.type == 5 || v.type == 6);
        };
        const auto fits = [&](const Listed& v) {
          return v.name == bare || shown(v) == bare || fold(shown(v)) == fold(bare);
        };
        const Listed* best = nullptr;
        for (const Listed& v : listed_) {
          if (!fits(v) || (program && !is_program(v))) continue;
          if (!best || (is_program(*best) && !is_program(v))) best = &v;
        }
        if (!best)
          return finish(false, "get " + name_ + ": the calculator has no variable of that name");
        asked_ = {*best};
      }
      next_ = 0;
      return request_next();
    }
    case Wait::Header:
      if (command == C_SKIP) {  // no such variable: not acknowledged
        const Listed& v = asked_[next_];
        if (!(op_ == Op::GetAll && settings(v.type) && v.name.empty())) {
          const std::string why = "the calculator declined the request: it holds no such variable";
          if (op_ == Op::Get) return fail(why);
          missed_ += (missed_.empty() ? "" : "; ") + shown(v) + " (" + why + ")";
        }
        ++next_;
        return request_next();
      }
      if (command != C_VAR || !parse_header(data, incoming_)) return unexpected();
      packet(C_ACK);
      packet(C_CTS);
      wait_ = Wait::AckOfCts;
      return;
    case Wait::Incoming:
      if (command == C_EOT) {
        packet(C_ACK);
        return finish(true, "");
      }
      if (command != C_VAR || !parse_header(data, incoming_)) return unexpected();
      label_ = shown(incoming_);
      done_ = 0;
      total_ = incoming_.size;
      packet(C_ACK);
      packet(C_CTS);
      wait_ = Wait::AckOfCts;
      return;
    case Wait::AckOfCts:
      if (command != C_ACK) return unexpected();
      wait_ = Wait::Data;
      return;
    case Wait::Data:
      if (command != C_DATA) return unexpected();
      packet(C_ACK);
      received_.push_back({incoming_.name, incoming_.type, data});
      done_ = total_ = static_cast<unsigned>(data.size());
      if (op_ == Op::Receive) {
        wait_ = Wait::Incoming;
        return;
      }
      ++next_;
      return request_next();
    case Wait::Nothing: return;
  }
}

// --- the end --------------------------------------------------------------------------------
void HostLink::finish(bool ok, const std::string& message) {
  std::string text = message;
  if (text.empty()) {
    if (op_ == Op::Send) {
      text = "sent " + what_ + " (" +
             (vars_.size() == 1 ? var_display_name(model_, vars_[0])
                                : std::to_string(vars_.size()) + " variables") +
             ")";
    } else if (op_ == Op::List) {
      text = "the calculator holds " + std::to_string(listed_.size()) + " variable" +
             (listed_.size() == 1 ? "" : "s");
    } else {
      text = received_.empty() && op_ == Op::GetAll ? "get all: nothing received" : "received";
      for (const TiVar& v : received_) text += " " + tifile_name(model_, v);
      if (!missed_.empty()) {
        ok = false;
        text += "; could not fetch " + missed_;
      }
    }
  }
  state_ = ok ? State::Done : State::Failed;
  message_ = text;
  wait_ = Wait::Nothing;
  draining_ = true;
  drained_for_ = 0;
}

void HostLink::fail(const std::string& why) {
  out_.clear();  // nothing more of this transfer goes out
  const std::string doing = op_ == Op::Send ? "send " + what_ : what_;
  finish(false, doing + " failed: " + why);
}

void HostLink::step(uint64_t periods) {
  // Only the periods between two steps count: a link made while the calculator has run for a
  // while, or a count that starts again, times nothing out.
  const uint64_t elapsed = stepped_ && periods > now_ ? periods - now_ : 0;
  now_ = periods;
  stepped_ = true;
  quiet_ += elapsed;
  drained_for_ += elapsed;
  const uint64_t limit = taken_ > taken_at_start_ ? TIMEOUT_PERIODS
                         : silent()               ? FIRST_BYTE_PERIODS_SILENT
                                                  : FIRST_BYTE_PERIODS_MENU;
  if (state_ == State::Running && !waits_forever_ && quiet_ > limit) {
    // What came is whole; only its EOT is missing.
    if (op_ == Op::Receive && wait_ == Wait::Incoming && !received_.empty())
      finish(true, "");
    else
      fail(NO_ANSWER);
  }
  if (draining_) {
    const bool idle = out_.empty() && !LinkSendBit && !LinkRecvBit && !LinkRecvAgain;
    if (idle || drained_for_ > DRAIN_PERIODS) {
      draining_ = false;
      out_.clear();
      in_.clear();
      LINK = 'K';
      link_reset_adapter();
      const bool receiving = state_ == State::Running && op_ == Op::Receive;  // started since
      link_attach(receiving ? this : idle_);
      attached_ = receiving;
    }
  }
}

}  // namespace transfer
