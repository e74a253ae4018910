// key_queue_test.cpp: keys from the PC reach the calculator, none lost, however fast they come:
// the queue on Zelkora's firmware in-process, on all four models, and the timing it keeps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/calculator.h"
#include "view/key_queue.h"

namespace {

constexpr int MODELS[] = {82, 83, 85, 86};
constexpr int BOOT_PERIODS = 20;

// One service's worth of PC key events (a burst the window drained at once), then a period.
using Burst = std::vector<std::pair<int, bool>>;

void push(KeyQueue& q, const Burst& burst) {
  for (const auto& [code, down] : burst) q.push(code, down);
}

// A period as the program runs it: the core's period, then the queue's turn in the service.
void period(KeyQueue& q) {
  calc::run(1);
  q.period();
}

// Each key of `keys` tapped (down and up) in the burst.
Burst taps(const std::string& keys) {
  Burst b;
  for (char c : keys) {
    b.push_back({calc::key_code(c), true});
    b.push_back({calc::key_code(c), false});
  }
  return b;
}

struct Step {
  int period;  // the burst comes before this period's queue turn
  Burst burst;
};

struct Change {
  int period;  // when the calculator sees it (0: at once, as the burst came)
  int code;
  bool down;
  friend bool operator==(const Change&, const Change&) = default;
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << "period " << c.period << ": key " << c.code << (c.down ? " down" : " up");
}

int32_t result(int model) {
  return static_cast<int32_t>(calc::peek32(calc::symbols(model).at("result")));
}

}  // namespace

// Typed far faster than any calculator scans its keypad: every key of a burst arrives before
// one period has run; all of them act, in order, and the LCD is the one slow typing gives.
TEST(KeyQueue, ABurstOfTapsIsTypedWhole) {
  for (int model : MODELS) {
    SCOPED_TRACE("TI-" + std::to_string(model));
    ASSERT_TRUE(calc::power_on(model));
    calc::run(BOOT_PERIODS);
    KeyQueue q(WINDOW_KEYS);
    push(q, taps("1234567\n"));
    for (int i = 0; i < 120 && !q.empty(); ++i) period(q);
    EXPECT_TRUE(q.empty()) << "keys still waiting after a second";
    calc::run(30);
    EXPECT_EQ(result(model), 1234567);
    const std::vector<std::string> typed_fast = machine::lcd();

    ASSERT_TRUE(calc::power_on(model));
    calc::run(BOOT_PERIODS);
    ASSERT_TRUE(calc::type("1234567\n"));
    calc::run(30);
    // The status line counts ticks; the home screen below it must match.
    const std::vector<std::string> typed_slow = machine::lcd();
    EXPECT_EQ(std::vector<std::string>(typed_fast.begin() + 8, typed_fast.end()),
              std::vector<std::string>(typed_slow.begin() + 8, typed_slow.end()));
  }
}

// What the calculator is shown, period by period, for PC events that come in bursts: each
// press held WINDOW_KEYS.hold periods, WINDOW_KEYS.release_gap with the key up after a release
// before the next press, a key held on purpose held as long as the PC holds it, and the emulator's own keys
// at once.
TEST(KeyQueue, TimingOfPressesAndReleases) {
  constexpr int H = WINDOW_KEYS.hold, R = WINDOW_KEYS.release_gap;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Change> seen;
  };
  const int one = KEY_1, two = KEY_2, shift = KEY_LEFTSHIFT, f11 = KEY_F11;
  const Case cases[] = {
      {"two taps in one burst",
       {{0, {{one, true}, {one, false}, {two, true}, {two, false}}}},
       {{0, one, true}, {H, one, false}, {H + R, two, true}, {2 * H + R, two, false}}},
      {"the same key twice",
       {{0, {{one, true}, {one, false}, {one, true}, {one, false}}}},
       {{0, one, true}, {H, one, false}, {H + R, one, true}, {2 * H + R, one, false}}},
      {"one over the other: the second waits while the first is seen alone",
       {{0, {{one, true}, {two, true}}}, {10, {{one, false}}}, {12, {{two, false}}}},
       {{0, one, true}, {H, two, true}, {10, one, false}, {12, two, false}}},
      {"2nd held while a key is tapped",
       {{0, {{shift, true}, {two, true}, {two, false}, {shift, false}}}},
       {{0, shift, true}, {H, two, true}, {2 * H, two, false}, {2 * H, shift, false}}},
      {"a key held on purpose stays held",
       {{0, {{one, true}}}, {50, {{one, false}}}},
       {{0, one, true}, {50, one, false}}},
      {"a hotkey at once, and seen for a period when tapped",
       {{0, {{one, true}, {f11, true}, {f11, false}}}},
       {{0, one, true}, {0, f11, true}, {1, f11, false}}},
  };
  machine::power_on(83);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keypad_release_all();
    KeyQueue q(WINDOW_KEYS);
    uint8_t shown[KB_KEYS] = {};
    std::vector<Change> seen;
    auto look = [&](int at) {
      for (int code = 1; code < KB_KEYS; ++code) {
        if ((kb_key[code] != 0) != (shown[code] != 0))
          seen.push_back({at, code, kb_key[code] != 0});
        shown[code] = kb_key[code];
      }
    };
    for (int p = 0; p <= 60; ++p) {
      if (p > 0) q.period();
      for (const Step& s : c.steps) {
        if (s.period == p) push(q, s.burst);
      }
      look(p);
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_TRUE(q.empty());
  }
}

// The monitor takes the keyboard: what waited is forgotten, and the PC's release of a key the
// calculator no longer holds changes nothing.
TEST(KeyQueue, ClearForgetsWhatWaits) {
  machine::power_on(83);
  KeyQueue q(WINDOW_KEYS);
  push(q, taps("12"));
  q.clear();
  keypad_release_all();
  for (int i = 0; i < 20; ++i) q.period();
  EXPECT_EQ(kb_keys_pressed, 0);
  q.push(KEY_3, false);
  q.period();
  EXPECT_EQ(kb_keys_pressed, 0);
  EXPECT_TRUE(q.empty());
}
