// session.h: what the program holds while it runs: the names of its files, the pace, the pause,
// the hotkey latch, and the Session (the window, its key queue, the cable, the transfers, the
// script, the key recording). Data only: every room of shell/ reads it, none calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/window.h"
#include "machine/link.h"
#include "view/key_queue.h"

class ScriptRunner;     // script/runner.h
class Recorder;         // script/recorder.h
class TransferManager;  // shell/transfers.h

constexpr int NAME_BYTES = 256;  // file name buffers: 255 characters and the terminator

extern char ROMfilename[NAME_BYTES];
extern char SAVfilename[NAME_BYTES];
extern char BMPfilename[NAME_BYTES];
extern uint8_t InitRAM;           // 1 while loads must cold-start (no image file was found)
extern int key_stuck;             // hotkey latch
extern int SpeedPercent;          // pacing: percent of a real calculator's speed, 0 = unthrottled
extern bool CalculatorPaused;     // no period runs; the window, menus and hotkeys go on
constexpr int SPEED_MAX = 10000;  // percent

// Why the last LoadROM, LoadRAM, ReloadRAM, LockRAM, SaveRAM or SnapShot failed (ramimage.h),
// or SetReceiveDir (transfers.h), as a user reads it after the file's name ("No such file or
// directory", "not a regular file but a FIFO", "5 bytes long, but a TI-83 RAM image is 33580
// bytes"). errno is set as well.
extern std::string FileFailure;

// What the program holds while it runs: the window (none when headless) and the queue its
// keys take to the calculator, the cable at the far end of the link port (none: a dead link),
// the script of a scripted run and the recording Caps Lock started. Released when the program
// ends.
struct Session {
  std::unique_ptr<Window> window;
  KeyQueue keys{WINDOW_KEYS};
  std::unique_ptr<LinkCable> cable;
  std::unique_ptr<TransferManager> transfers;  // made by the first transfer; gone before the cable
  std::unique_ptr<ScriptRunner> script;
  std::unique_ptr<Recorder> recording;
  // -debugger: stopped in the debugger before the first instruction.
  bool debugger_at_start = false;
};
extern Session session;
