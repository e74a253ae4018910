// key_queue.h: the PC's key presses on their way to the calculator, in the calculator's own
// time, so that none is lost however fast they come.
//
// Owns the presses and releases not yet passed on, and what the calculator has been shown of
// each key and when (counted in periods, 1/120 s of emulated time each). Offers push (a key
// went down or up on the PC: from the keyboard or a click on the drawn keypad), period (one
// period has run: what is due is passed on), clear, and queued (which keys wait their turn).
// Calls keypad_press and keypad_release (machine/keypad.h). No SDL: the browser's front end
// can use it too.
//
// A calculator OS sees its keypad only when it scans it, about once per timer interrupt, and
// a key scan takes a key only when it has been seen up before: a tap shorter than a scan is
// missed, and a key pressed in the period another was released may be missed too. So each
// calculator key is passed on by these rules, in the order the PC gave them:
//
//   press    no sooner than HOLD_PERIODS after the previous press was passed on
//            and RELEASE_PERIODS after the last release (of any key) was
//   release  no sooner than HOLD_PERIODS after the key's own press
//
//   PC:          1v 1^ 2v 2^                   (typed within one period)
//   calculator:  1v.....1^.....2v.....2^       (each . a period)
//
// A key held on purpose (an arrow held to repeat, 2nd held while another key is pressed) is
// passed on as held, for as long as it is held. The emulator's own keys (hotkeys, Alt, Tab on
// the TI-82/83) press nothing on the calculator and are passed on at once, outside the queue;
// one released in the period it went down is released at the next, so that the service, which
// looks at them once a period, sees it.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/keypad.h"

class KeyQueue {
 public:
  static constexpr int HOLD_PERIODS = 3;     // two whole key scans and a margin
  static constexpr int RELEASE_PERIODS = 3;  // as long again with the key up

  // A PC key went down or up. A press of a key already down and a release of one that is up
  // are ignored.
  void push(int code, bool down);
  // Call once per period, before the window's new events: passes on what has become due.
  void period();
  // Forgets everything waiting and every key passed on (the keyboard goes to the monitor);
  // the caller releases the calculator's keys.
  void clear();

  bool empty() const { return pending_.empty(); }
  // Whether presses of this key wait their turn here: a key of the calculator in CALC.
  static bool queued(int code);

 private:
  struct Event {
    uint8_t code;
    bool down;
  };
  bool due(const Event& e) const;
  void pass_on();

  std::deque<Event> pending_;
  uint64_t now_ = 0;            // periods since the queue began
  bool pc_down_[KB_KEYS] = {};  // as the PC last said
  // The emulator's own keys: pressed since the last period; released then, to be let go at the
  // next.
  bool fresh_[KB_KEYS] = {};
  bool late_release_[KB_KEYS] = {};
  uint64_t pressed_at_[KB_KEYS] = {};
  bool pressed_ = false, released_ = false;  // any press, any release passed on yet
  uint64_t last_press_ = 0, last_release_ = 0;
};
