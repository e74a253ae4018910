// key_queue.h: the page's key presses and releases, handed to the calculator between periods
// so that none is lost however quickly it comes.
//
// Owns the queue of key changes not yet made, the period each held key went down, and the
// presses (taps) not yet finished. Offers KeyQueue: change (a key of the PC keyboard, the mouse
// or a finger went down or up), tap (a script's press: down, held, up, a gap), step (makes the
// changes that are due before a period runs), taps_done and clear.
// Calls keypad_press and keypad_release (machine/keypad.h).
//
// Time is counted in periods of emulated time, so a key is seen alike at real speed and in
// turbo. A change waits for the ones before it, and:
//   - a key comes up no sooner than MIN_HOLD periods after it went down (a quick tap of a
//     finger or a synthetic click is still held long enough for the keypad scan to see it);
//   - a key goes down no sooner than MIN_GAP periods after the last key came up (two quick taps
//     stay two presses, and fast typing never shows two keys held that were not).
// Keys held together on purpose (2nd held while another key is pressed) go down at once.
//
//   tap(7) at period b:   b: 7 down    b+6: 7 up    b+12: done, the next key may go down
#pragma once

#include <cstdint>
#include <deque>

#include "machine/keypad.h"

class KeyQueue {
 public:
  static constexpr uint64_t MIN_HOLD = 6;  // 50 ms: as long as a script's press holds a key
  static constexpr uint64_t MIN_GAP = 6;   // 50 ms: the script's gap after a release

  // A PC key code (machine/keypad.h) went down or up. A down of a key that is down already
  // (or will be) and an up of a key that is not are ignored.
  void change(int code, bool down);
  // A press as a script's: the key down, held MIN_HOLD periods, up, then MIN_GAP periods.
  // Returns its number: the tap is over once taps_done() reaches it. `code` is 1..127.
  uint64_t tap(int code);
  // Before the period `now` (periods run so far) runs: makes the changes that are due.
  void step(uint64_t now);
  uint64_t taps_done() const { return taps_done_; }
  // Lets every key go at once and forgets what waits; the taps waiting count as done.
  void clear();

 private:
  struct Change {
    uint8_t code;
    bool down;
    bool tap;  // the up of a tap: it is done MIN_GAP periods after
  };

  bool will_be_down(int code) const;

  std::deque<Change> waiting_;
  std::deque<uint64_t> finishing_;  // when the taps whose key is up are done
  uint64_t down_at_[KB_KEYS] = {};
  bool down_[KB_KEYS] = {};
  uint64_t last_up_ = 0;
  bool any_up_ = false;
  uint64_t taps_ = 0, taps_done_ = 0;
};
