// key_queue.cpp: presses and releases passed on period by period.
#include "window/key_queue.h"

#include "machine/hardware.h"

// Spaces out the calculator's key events in whole periods and sends other keys straight to the
// keypad. push picks one of the two paths for a code, and period advances the clock by which
// waiting events become due. Both hand over to pass_on, which stops at the first event that is not
// due, so later events never overtake it.
bool KeyQueue::queued(int code) {
  return code > 0 && code < KB_KEYS && calc_key_of(CALC, code) != nullptr;
}

void KeyQueue::push(int code, bool down) {
  if (code <= 0 || code >= KB_KEYS) return;
  if (!queued(code)) {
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
  if (pc_down_[code] == down) return;
  pc_down_[code] = down;
  pending_.push_back({static_cast<uint8_t>(code), down});
  pass_on();  // with nothing ahead of it, a press reaches the calculator at once
}

void KeyQueue::period() {
  ++now_;
  for (int code = 0; code < KB_KEYS; ++code) {
    if (late_release_[code]) keypad_release(code);
    late_release_[code] = fresh_[code] = false;
  }
  pass_on();
}

void KeyQueue::clear() {
  pending_.clear();
  for (int code = 0; code < KB_KEYS; ++code)
    pc_down_[code] = fresh_[code] = late_release_[code] = false;
}

bool KeyQueue::due(const Event& e) const {
  // A press passed on in period 10 lets its release out in period 13 at the earliest.
  if (!e.down) return now_ - pressed_at_[e.code] >= HOLD_PERIODS;
  // The pressed_ flag is needed because last_press_ starts at 0: without it the very first press
  // would wait until period 3.
  if (pressed_ && now_ - last_press_ < HOLD_PERIODS) return false;
  return !released_ || now_ - last_release_ >= RELEASE_PERIODS;
}

void KeyQueue::pass_on() {
  while (!pending_.empty() && due(pending_.front())) {
    const Event e = pending_.front();
    pending_.pop_front();
    if (e.down) {
      keypad_press(e.code);
      pressed_at_[e.code] = last_press_ = now_;
      pressed_ = true;
    } else {
      keypad_release(e.code);
      last_release_ = now_;
      released_ = true;
    }
  }
}
