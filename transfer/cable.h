// cable.h: the cable the TI libraries drive, pointed at the Link's byte channel.
//
// ticables_handle_new(CABLE_NUL) gives a handle that the library drives through its `cable`
// function table; we point it at our own table (kCable), whose functions find the Link in the
// handle's priv3 and move bytes through its ByteChannel. The table's layout is private to the
// library: the build checks the library versions and struct sizes it was written for
// (transfer/CMakeLists.txt).
//
// Owns the library handles of a Link (Link::Impl). Offers CableAccess, the table's functions
// and Running (a transfer on this thread), and kCable.
#pragma once

#include "transfer/library.h"
#include "transfer/link.h"

namespace transfer {

extern thread_local Link* tl_link;  // the Link whose transfer runs on this thread

// The library handles.
struct Link::Impl {
  CableHandle* cable = nullptr;
  CalcHandle* calc = nullptr;
  CalcUpdate update{};
  unsigned timeout_ms = DEFAULT_TIMEOUT_TENTHS * 100;

  ~Impl() {
    if (calc) {
      ticalcs_cable_detach(calc);
      ticalcs_handle_del(calc);
    }
    if (cable) ticables_handle_del(cable);
  }
};

// The cable's functions: the library calls them with the handle, whose priv3 is the Link.
struct CableAccess {
  static Link& link(CableHandle* h) { return *static_cast<Link*>(h->priv3); }

  static int none(CableHandle*) { return 0; }

  // Stale bytes of an earlier transfer are not ours.
  static int reset(CableHandle* h) {
    Link& l = link(h);
    l.channel_.to_calc.clear();
    l.channel_.from_calc.clear();
    return 0;
  }

  // A block is sent once the calculator has taken it, as on a real serial line.
  static int send(CableHandle* h, uint8_t* data, uint32_t len) {
    Link& l = link(h);
    if (l.cancelled_) return CALC_ABORT;
    l.channel_.to_calc.push(std::span<const uint8_t>(data, len));
    if (l.channel_.to_calc.drain(std::chrono::milliseconds(l.impl_->timeout_ms))) return 0;
    l.channel_.to_calc.clear();
    return l.cancelled_ ? CALC_ABORT : CABLE_WRITE_TIMEOUT;
  }

  static int recv(CableHandle* h, uint8_t* data, uint32_t len) {
    Link& l = link(h);
    using clock = std::chrono::steady_clock;
    for (uint32_t i = 0; i < len; ++i) {
      const auto give_up = clock::now() + std::chrono::milliseconds(l.impl_->timeout_ms);
      for (;;) {
        if (l.cancelled_) return CALC_ABORT;
        if (l.deadline_ && !l.heard_ && clock::now() >= *l.deadline_) {
          l.impl_->update.cancel = 1;  // the wait for the calculator is over
          return CALC_ABORT;
        }
        if (auto b = l.channel_.from_calc.pop(std::chrono::milliseconds(50))) {
          data[i] = *b;
          l.heard_ = true;
          break;
        }
        if (clock::now() >= give_up) return CABLE_READ_TIMEOUT;
      }
    }
    return 0;
  }

  static int check(CableHandle* h, int* status) {
    *status = link(h).channel_.from_calc.size() ? STATUS_RX : STATUS_NONE;
    return 0;
  }

  static void progress() {
    Link* l = tl_link;
    if (!l || !l->progress_) return;
    const CalcUpdate& u = l->impl_->update;
    Progress p;
    p.label = u.text;
    p.done = static_cast<unsigned>(u.cnt1 > 0 ? u.cnt1 : 0);
    p.total = static_cast<unsigned>(u.max1 > 0 ? u.max1 : 0);
    l->progress_(p);
  }
  static void idle() {}

  // A transfer on this thread: fresh cancel state, the update callbacks pointed at this Link.
  // One that the computer starts drops whatever an earlier one left on the line; a receive
  // keeps it, since the calculator may have begun to send already.
  struct Running {
    Link& l;
    explicit Running(Link& link, bool drop_stale = true) : l(link) {
      tl_link = &l;
      l.cancelled_ = false;
      l.heard_ = false;
      l.channel_.reset_cancel();
      l.impl_->update.cancel = 0;
      if (drop_stale) ticables_cable_reset(l.impl_->cable);
    }
    ~Running() {
      tl_link = nullptr;
      l.deadline_.reset();
    }
  };
};

extern CableFncts kCable;

}  // namespace transfer
