// runner.h: a script played against the running calculator, period by period.
//
// Owns the script and where it stands: the next command, the periods still to wait, the key
// presses under way (a key queue of its own), a transfer it waits for. Offers ScriptRunner:
// start (before the first period), period (after each period's screen refresh), stop (the run
// ends from outside). Calls the held keys (machine/keypad.h, view/key_queue.h), the LCD as
// text and pictures (script/lcd_text.h), the snapshot bitmap, the PNG adapter and the RAM
// image's save and load that the program hands it.
//
// Keys change and commands run only between two periods, so a run depends on emulated time
// alone: the same ROM, RAM image and script give the same LCD, files and output on any host.
// A transfer is the exception: send, get and receive wait for it while periods run, and how many
// periods that takes follows the host's timing.
//
//   exit status  0 the script ended (or quit), 1 expect-lcd found a difference,
//                2 the script could not go on (a file, a save, a transfer, a signal)
//   stdout       what lcd prints, and expect-lcd's report of a difference
//   stderr       "<script>:<line>: <message>" when the run stops with status 2
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script/script.h"
#include "view/key_queue.h"

// What the runner needs of the program around it: the RAM image's save and load (false, with
// errno set, when they fail), the image's name for messages, and the file transfer: `transfer`
// starts a send of `file` (with no name) or a get of the variable `name` into `file`, and
// `transfer_end`, asked between periods, gives nothing while it runs and then the reason it
// failed, or "" when it went well; `receive` waits for what the calculator sends, into `file`,
// and ends as a transfer does.
struct ScriptHost {
  bool (*save)();
  bool (*load)();
  const char* image_name;
  void (*transfer)(const std::string& name, const std::string& file);
  std::optional<std::string> (*transfer_end)();
  void (*receive)(const std::string& file);
};

constexpr int STATUS_EXPECT_FAILED = 1;
constexpr int STATUS_SCRIPT_ERROR = 2;

class ScriptRunner {
 public:
  ScriptRunner(Script script, ScriptHost host) : script_(std::move(script)), host_(host) {}

  // Settles the LCD and runs the commands that come before the first wait. The exit status
  // when the run ends already.
  std::optional<int> start();
  // After each period's refresh: counts the period, then runs the commands that are due.
  std::optional<int> period();
  // Ends the run at once (SIGINT, SIGTERM) with a message naming the line it was at.
  int stop(const std::string& why);

 private:
  std::optional<int> run_due();
  std::optional<int> execute(const Command& c);
  void tap(int key);
  int fail(const std::string& message);
  std::string path(const std::string& file) const;

  std::optional<int> image(bool (*step)(), const char* failed, const char* otherwise);
  std::optional<int> screenshot(const Command& c);
  std::optional<int> expect_lcd(const Command& c);
  std::optional<int> send_or_get(const Command& c);

  Script script_;
  ScriptHost host_;
  size_t next_ = 0;  // the next command to run
  int line_ = 0;     // the line of the command under way, for messages
  uint64_t wait_left_ = 0;
  bool transferring_ = false;  // a send or get runs; the script goes on when it ends
  // A press and a key typed are taps, timed as the page's (view/key_queue.h); the next
  // command waits until the last one is done.
  KeyQueue keys_{SCRIPT_KEYS};
  uint64_t periods_ = 0;  // run since the start
  uint64_t last_tap_ = 0;
};
