// key_queue.cpp: presses and releases passed on period by period, each press held and each
// release kept long enough for the calculator to see it.
#include "view/key_queue.h"

#include "machine/hardware.h"

bool KeyQueue::queued(int code) {
  return code > 0 && code < KB_KEYS && calc_key_of(CALC, code) != nullptr;
}

// A key counts as down or up by the last change asked for, not by what has been passed on, so a
// repeated down is dropped even while the first still waits.
void KeyQueue::change(int code, bool down) {
  if (code <= 0 || code >= KB_KEYS) return;
  if (rules_.own_keys_at_once && !queued(code)) {
    if (down) {
      keypad_press(code);
      fresh_[code] = true;
      late_release_[code] = false;
    } else if (fresh_[code]) {
      late_release_[code] = true;
    } else {
      keypad_release(code);
    }
    return;
  }
  if (will_be_down_[code] == down) return;
  will_be_down_[code] = down;
  waiting_.push_back({static_cast<uint8_t>(code), down, false});
}

uint64_t KeyQueue::tap(int code) {
  change(code, false);  // a key the user holds is let go first, so the tap is a press of its own
  // Pushed directly rather than through change, so nothing here checks the range of `code`, and
  // will_be_down_ has to be set by hand.
  waiting_.push_back({static_cast<uint8_t>(code), true, false});
  waiting_.push_back({static_cast<uint8_t>(code), false, true});
  will_be_down_[code] = false;
  return ++taps_;
}

void KeyQueue::step(uint64_t now) {
  // Repeated calls with the same `now` must not end a period, or a hotkey's late release would
  // come too early.
  if (now != now_) {
    for (int code = 0; code < KB_KEYS; ++code) {
      if (late_release_[code]) keypad_release(code);
      late_release_[code] = fresh_[code] = false;
    }
  }
  now_ = now;
  // Times are appended in ascending order, so checking the front is enough.
  while (!finishing_.empty() && now_ >= finishing_.front()) {
    finishing_.pop_front();
    ++taps_done_;
  }
  pass_on();
}

void KeyQueue::clear() {
  for (int code = 0; code < KB_KEYS; ++code) {
    if (down_[code]) keypad_release(code);
    will_be_down_[code] = down_[code] = fresh_[code] = late_release_[code] = false;
  }
  waiting_.clear();
  finishing_.clear();
  // With these false, due() ignores the old press and release times, which would otherwise make
  // its unsigned subtractions wrap once now_ is 0.
  pressed_ = released_ = false;
  now_ = 0;
  taps_done_ = taps_;
}

// With WINDOW_KEYS, a press passed on at 10 allows its release at 13 and the next press at 16.
bool KeyQueue::due(const Change& c) const {
  if (!c.down) return now_ - down_at_[c.code] >= rules_.hold;
  if (pressed_ && now_ - last_press_ < rules_.press_gap) return false;
  return !released_ || now_ - last_release_ >= rules_.release_gap;
}

void KeyQueue::pass_on() {
  // Only the front is tested: a change not yet due holds back everything behind it, which keeps
  // the order.
  while (!waiting_.empty() && due(waiting_.front())) {
    const Change c = waiting_.front();
    waiting_.pop_front();
    if (c.down) {
      keypad_press(c.code);
      down_[c.code] = true;
      down_at_[c.code] = last_press_ = now_;
      pressed_ = true;
    } else {
      keypad_release(c.code);
      down_[c.code] = false;
      last_release_ = now_;
      released_ = true;
      if (c.tap) finishing_.push_back(now_ + rules_.release_gap);
    }
  }
}
