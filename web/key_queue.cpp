// key_queue.cpp: key changes made between periods, each press held and each release kept
// long enough for the calculator to see it.
#include "web/key_queue.h"

bool KeyQueue::will_be_down(int code) const {
  bool down = down_[code];
  for (const Change& c : waiting_) {
    if (c.code == code) down = c.down;
  }
  return down;
}

void KeyQueue::change(int code, bool down) {
  if (code < 1 || code >= KB_KEYS || will_be_down(code) == down) return;
  waiting_.push_back({static_cast<uint8_t>(code), down, false});
}

uint64_t KeyQueue::tap(int code) {
  change(code, false);  // a key the user holds is let go first, so the tap is a press of its own
  waiting_.push_back({static_cast<uint8_t>(code), true, false});
  waiting_.push_back({static_cast<uint8_t>(code), false, true});
  return ++taps_;
}

void KeyQueue::step(uint64_t now) {
  while (!finishing_.empty() && now >= finishing_.front()) {
    finishing_.pop_front();
    ++taps_done_;
  }
  while (!waiting_.empty()) {
    const Change c = waiting_.front();
    if (c.down) {
      if (any_up_ && now < last_up_ + MIN_GAP) return;
      keypad_press(c.code);
      down_[c.code] = true;
      down_at_[c.code] = now;
    } else {
      if (now < down_at_[c.code] + MIN_HOLD) return;
      keypad_release(c.code);
      down_[c.code] = false;
      last_up_ = now;
      any_up_ = true;
      if (c.tap) finishing_.push_back(now + MIN_GAP);
    }
    waiting_.pop_front();
  }
}

void KeyQueue::clear() {
  for (int code = 0; code < KB_KEYS; ++code) {
    if (down_[code]) keypad_release(code);
    down_[code] = false;
  }
  waiting_.clear();
  finishing_.clear();
  any_up_ = false;
  taps_done_ = taps_;
}
