// module_test: the browser's door to the calculator (web/), compiled natively: the key queue's
// timing, the PC keyboard as the browser names it, and a RAM image taken between two runs of
// the page going on in the desktop program exactly as in the page.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "machine/hardware.h"
#include "machine/keypad.h"
#include "tests/e2e/calculator.h"
#include "tests/lib/tempdir.h"
#include "tests/script/run.h"
#include "view/key_queue.h"
#include "web/dom_keys.h"
#include "web/module.h"

namespace {

// --- the key queue --------------------------------------------------------------------------
// What happens at the start of a period, before the queue's step.
struct Event {
  // Events of one period take effect in the order listed, so a Down and an Up both at 0 make a
  // click shorter than a period.
  int period;
  // Down and Up report the user's hand and become change(code, true) and change(code, false). A
  // Tap is a whole press that the queue times and ends itself, and Clear lets go of everything.
  enum { Down, Up, Tap, Clear } what;
  // Not read for Clear, which the table gives 0.
  int code;
};

// One run of the queue from empty. In the case of two quick clicks, the first press is down at 0
// and up at 1 yet shows as held for periods 0 to 5; after six periods of gap the second shows for
// 12 to 17.
struct QueueCase {
  const char* name;
  std::vector<Event> events;
  // Per key, one character per period: '#' held while the period ran, '.' not.
  std::vector<std::pair<int, std::string>> held;
  // Counts taps only: presses made with Down and Up leave it at 0. A tap dropped by Clear still
  // counts, so that case expects 2 though KEY_8 never went down.
  uint64_t taps_done;  // at the end
};

// Also the length of each held string, as the loop adds one character per period; change them
// together.
constexpr int PERIODS = 30;

// clang-format off
const QueueCase QUEUE_CASES[] = {
    {"a tap: held 6 periods, then up",
     {{0, Event::Tap, KEY_7}},
     {{KEY_7, "######........................"}},
     1},
    {"a click quicker than a period is held 6 periods",
     {{0, Event::Down, KEY_7}, {0, Event::Up, KEY_7}},
     {{KEY_7, "######........................"}},
     0},
    {"a key held longer comes up when the user lets go",
     {{0, Event::Down, KEY_7}, {20, Event::Up, KEY_7}},
     {{KEY_7, "####################.........."}},
     0},
    {"two quick clicks of one key stay two presses",
     {{0, Event::Down, KEY_7}, {1, Event::Up, KEY_7}, {2, Event::Down, KEY_7}, {3, Event::Up, KEY_7}},
     {{KEY_7, "######......######............"}},
     0},
    {"fast typing never shows two keys held at once that were not",
     {{0, Event::Down, KEY_7}, {1, Event::Up, KEY_7}, {1, Event::Down, KEY_8}, {2, Event::Up, KEY_8}},
     {{KEY_7, "######........................"}, {KEY_8, "............######............"}},
     0},
    {"keys rolled over are held together, as they were",
     {{0, Event::Down, KEY_7}, {1, Event::Down, KEY_8}, {1, Event::Up, KEY_7}, {2, Event::Up, KEY_8}},
     {{KEY_7, "######........................"}, {KEY_8, ".######......................."}},
     0},
    {"a key held on purpose lets another go down with it",
     {{0, Event::Down, KEY_LEFTSHIFT}, {10, Event::Down, KEY_7}, {11, Event::Up, KEY_7},
      {25, Event::Up, KEY_LEFTSHIFT}},
     {{KEY_LEFTSHIFT, "#########################....."}, {KEY_7, "..........######.............."}},
     0},
    {"a tap of a key the user holds lets it go first",
     {{0, Event::Down, KEY_7}, {10, Event::Tap, KEY_7}},
     {{KEY_7, "##########......######........"}},
     1},
    {"taps one after another, as a script types",
     {{0, Event::Tap, KEY_7}, {0, Event::Tap, KEY_KPASTERISK}},
     {{KEY_7, "######........................"}, {KEY_KPASTERISK, "............######............"}},
     2},
    {"letting go of everything ends the taps that wait",
     {{0, Event::Tap, KEY_7}, {0, Event::Tap, KEY_8}, {3, Event::Clear, 0}},
     {{KEY_7, "###..........................."}, {KEY_8, ".............................."}},
     2},
};
// clang-format on

TEST(KeyQueue, HoldsAndGapsInPeriods) {
  for (const QueueCase& c : QUEUE_CASES) {
    // kb_key is shared by all cases, so a key left down by the case before would show as '#' in
    // this one.
    keypad_release_all();
    KeyQueue q(SCRIPT_KEYS);
    std::vector<std::string> seen(c.held.size());
    for (int now = 0; now < PERIODS; ++now) {
      for (const Event& e : c.events) {
        if (e.period != now) continue;
        if (e.what == Event::Down) q.change(e.code, true);
        if (e.what == Event::Up) q.change(e.code, false);
        if (e.what == Event::Tap) q.tap(e.code);
        if (e.what == Event::Clear) q.clear();
      }
      // The step follows the period's events and precedes the sampling, so a key pressed in period
      // 0 already shows '#' as its first character.
      q.step(static_cast<uint64_t>(now));
      for (size_t k = 0; k < c.held.size(); ++k) seen[k] += kb_key[c.held[k].first] ? '#' : '.';
    }
    // One more step after the last recorded period, before the taps are counted; it adds nothing
    // to the strings.
    q.step(PERIODS);
    for (size_t k = 0; k < c.held.size(); ++k) {
      EXPECT_EQ(seen[k], c.held[k].second) << c.name << ": key " << c.held[k].first;
    }
    EXPECT_EQ(q.taps_done(), c.taps_done) << c.name;
  }
  keypad_release_all();
}

// --- the PC keyboard in the browser ---------------------------------------------------------
TEST(DomKeys, EveryCalculatorKeyCanBeTyped) {
  // How many names have given each key code so far, indexed by the code.
  std::vector<int> seen(KB_KEYS, 0);
  for (std::string_view name : dom_key_names()) {
    const int code = dom_key_code(name);
    // 0 is the answer for an unknown name, as for MediaPlayPause below. The check is fatal because
    // the code is used as an index next.
    ASSERT_GT(code, 0) << name;
    // Compares the count before this name is added: the first name for a key sees 0, a second one
    // would see 1 and fail.
    EXPECT_EQ(seen[code]++, 0) << name << " names a key another name names too";
  }
  for (int model : {82, 83, 85, 86}) {
    for (int code = 1; code < KB_KEYS; ++code) {
      // Only PC keys that the model maps to a calculator key need a browser name.
      if (calc_key_of(static_cast<uint8_t>(model), code)) {
        EXPECT_TRUE(seen[code]) << "TI-" << model << ": PC key " << code
                                << " has no KeyboardEvent.code";
      }
    }
  }
  EXPECT_EQ(dom_key_code("KeyQ"), KEY_Q);
  EXPECT_EQ(dom_key_code("Backslash"), KEY_BACKSLASH);  // ON
  EXPECT_EQ(dom_key_code("NumpadEnter"), KEY_KPENTER);
  EXPECT_EQ(dom_key_code("MediaPlayPause"), 0);
}

// --- the module -----------------------------------------------------------------------------
TEST(Module, ModelsKeyNamesAndSizes) {
  struct Row {
    int model, rom, image, lcd;
    const char* key;
    bool has;
  };
  const Row rows[] = {
      {82, 131072, 33579, 96, "yequ", true},    {83, 262144, 33580, 96, "ENTER", true},
      {83, 262144, 33580, 96, "F1", false},     {85, 131072, 32808, 128, "F1", true},
      {86, 262144, 131113, 128, "YEQU", false}, {86, 262144, 131113, 128, "nonsense", false},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(zk_power_on(r.model), r.rom) << r.model;
    EXPECT_EQ(zk_image_size(), r.image) << r.model;
    EXPECT_EQ(zk_lcd_width(), r.lcd) << r.model;
    // A negative result means the model has no such key: F1 is found on the TI-85 but not on the
    // TI-83.
    EXPECT_EQ(zk_tap(r.key) >= 0, r.has) << r.model << " " << r.key;
  }
  EXPECT_EQ(zk_power_on(84), 0);
  // 339 has 83 as its low byte, so this would be accepted if the model were cut to eight bits
  // before the check.
  EXPECT_EQ(zk_power_on(83 + 256), 0);
}

std::vector<uint8_t> firmware(int model) { return read_file(calc::firmware_rom(model)); }

// Runs until the presses asked for are over.
void finish_taps(int taps) {
  // The bound makes a queue that stalls fail the check below instead of looping forever.
  for (int i = 0; i < 1000 && zk_taps_done() < taps; ++i) zk_run(1);
  ASSERT_EQ(zk_taps_done(), taps);
}

// The page runs a period as the desktop's main loop does (the interrupt step first), so its
// RAM image, opened on the desktop, goes on to the same display memory period for period.
TEST(Module, ImageGoesOnOnTheDesktopAsInThePage) {
  TempDir dir;
  for (int model : {83, 86}) {
    const std::vector<uint8_t> rom = firmware(model);
    // The sizes must agree before the copy, which writes rom.size() bytes into the module's ROM;
    // the cold start comes once the ROM is in place.
    ASSERT_EQ(zk_power_on(model), static_cast<int>(rom.size()));
    std::copy(rom.begin(), rom.end(), zk_rom());
    zk_cold_start();
    zk_run(120);
    int taps = 0;
    // Each call returns the count of finished taps at which its own press is over, so the last
    // value covers all four keys.
    for (const char* key : {"7", "MUL", "6", "ENTER"}) taps = zk_tap(key);
    finish_taps(taps);
    zk_run(7);

    // The image is taken before the page runs on, so both sides start from the same state.
    zk_save_image();
    const std::string image = dir / ("page." + std::to_string(model));
    write_file(image, std::vector<uint8_t>(zk_image(), zk_image() + zk_image_size()));
    write_file(dir / "rom", rom);
    // The 31 periods here must equal the zk_run(31) below, or the two displays are compared at
    // different moments.
    std::ofstream(dir / "go-on.txt") << "wait 31p\nscreenshot after.bmp\n";
    zk_run(31);
    const std::vector<uint8_t> page = calc::snapshot();

    const Ran desktop = run_zelkora(dir, {image, "-rom", "rom", "-script", "go-on.txt"});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_EQ(read_file(dir / "after.bmp"), page) << "TI-" << model;
  }
}

}  // namespace
