// key_queue.h: key presses on their way to the calculator, in the calculator's own time, so
// that none is lost however fast they come: the one timing of keys for the window, the page and
// the scripts.
//
// Owns the presses and releases not yet passed on, what the calculator has been shown of each
// key and when (counted in periods, 1/120 s of emulated time each), and the taps not yet
// finished. Offers KeyQueue, made with the rules of its front end (KeyRules): change (a key
// went down or up: the keyboard, a click on the drawn keypad, a finger), push (the same, passed
// on at once when nothing waits ahead of it), tap (a script's press: down, held, up, a gap),
// step and period (periods have run: what is due is passed on), taps_done, clear, empty and
// queued. Calls keypad_press and keypad_release (machine/keypad.h). No SDL.
//
// A calculator OS sees its keypad only when it scans it, about once per timer interrupt, and
// a key scan takes a key only when it has been seen up before: a tap shorter than a scan is
// missed, and a key pressed in the period another was released may be missed too. So each
// calculator key is passed on by these rules, in the order it was given:
//
//   press    no sooner than press_gap periods after the previous press was passed on
//            and release_gap after the last release (of any key) was
//   release  no sooner than hold periods after the key's own press
//
//   window (3, 3, 3):  1v 1^ 2v 2^  ->  1v.....1^.....2v.....2^     (each . a period)
//   page   (6, 0, 6):  tap(7) at b  ->  b: 7 down   b+6: 7 up   b+12: done, the next may go down
//
// A key held on purpose (an arrow held to repeat, 2nd held while another key is pressed) is
// passed on as held, for as long as it is held. In the window the emulator's own keys
// (hotkeys, Alt, Tab on the TI-82/83) press nothing on the calculator and are passed on at
// once, outside the queue; one released in the period it went down is released at the next, so
// that the service, which looks at them once a period, sees it.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/keypad.h"

struct KeyRules {
  uint64_t hold;          // periods a press is held at least
  uint64_t press_gap;     // periods from a press to the next press
  uint64_t release_gap;   // periods from a release to the next press
  bool own_keys_at_once;  // keys of no calculator key bypass the queue (the window's hotkeys)
};

// The window: two whole key scans and a margin, as long again with the key up, and presses one
// over the other seen one at a time first.
inline constexpr KeyRules WINDOW_KEYS{3, 3, 3, true};
// The page and the scripts: 50 ms down and 50 ms up, as a script's press; keys rolled over
// are held together at once.
inline constexpr KeyRules SCRIPT_KEYS{6, 0, 6, false};

class KeyQueue {
 public:
  explicit KeyQueue(KeyRules rules) : rules_(rules) {}

  const KeyRules& rules() const { return rules_; }

  // A PC key code (machine/keypad.h) went down or up: waits for the next step. A down of a
  // key that is down already (or will be) and an up of one that is not are ignored.
  void change(int code, bool down);
  // The same, and passed on at once when it is due: with nothing ahead of it, a press reaches
  // the calculator before the next period.
  void push(int code, bool down) {
    change(code, down);
    pass_on();
  }
  // A press as a script's: the key down, held `hold` periods, up, then `release_gap` periods.
  // Returns its number: the tap is over once taps_done() reaches it. `code` is 1..127. Waits
  // for the next step, as change does.
  uint64_t tap(int code);
  // `now` periods have run (since the queue began or was cleared): makes the changes that are
  // due.
  void step(uint64_t now);
  // One more period has run.
  void period() { step(now_ + 1); }
  uint64_t taps_done() const { return taps_done_; }
  // Lets go at once of every key it pressed and forgets everything waiting and every key passed
  // on (the keyboard goes to the monitor, the page lost the focus); the taps waiting count as
  // done, and its time starts again at 0.
  void clear();

  bool empty() const { return waiting_.empty(); }
  // Whether presses of this key wait their turn here: a key of the calculator in CALC.
  static bool queued(int code);

 private:
  struct Change {
    uint8_t code;
    bool down;
    bool tap;  // the up of a tap: it is done release_gap periods after
  };
  bool due(const Change& c) const;
  void pass_on();

  KeyRules rules_;
  std::deque<Change> waiting_;
  std::deque<uint64_t> finishing_;  // when the taps whose key is up are done
  uint64_t now_ = 0;
  bool will_be_down_[KB_KEYS] = {};  // as the last change said
  bool down_[KB_KEYS] = {};          // as passed on
  uint64_t down_at_[KB_KEYS] = {};
  // The emulator's own keys: pressed since the last period; released then, to be let go at the
  // next.
  bool fresh_[KB_KEYS] = {};
  bool late_release_[KB_KEYS] = {};
  bool pressed_ = false, released_ = false;  // any press, any release passed on yet
  uint64_t last_press_ = 0, last_release_ = 0;
  uint64_t taps_ = 0, taps_done_ = 0;
};
