// recorder.h: the keys pressed in the window, recorded with their emulated times as a script.
//
// Owns the recording under way: its script file, the calculator keys held at the last
// period, and the periods since the start. Offers Recorder: start (the machine's state as a
// RAM image and the script's head), period (the key changes of a period), finish (the LCD as
// a picture the script expects at its end). Calls the held keys and the keypad's names
// (machine/keypad.h), the RAM image's bytes (machine/state.h), the LCD (script/lcd_text.h).
//
// In record-0001.txt beside record-0001.83 (the RAM image as the recording started):
//
//   # replay: zelkora record-0001.83 -rom ti83.rom -script record-0001.txt
//   hold 7            keys held at the start, then after each wait the keys that went
//   wait 6p           down or up in that period, by their calculator names
//   release 7
//   ...
//   wait 50p          up to the period the recording stopped in
//   expect-lcd record-0001.lcd   the LCD then, as text
//
// The window changes keys between periods, as a script does; played back from the image, the
// script presses the same keys at the same periods and the run is the same.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "view/result.h"

class Recorder {
 public:
  // A recording in `dir` ("" the current directory) under the first free number, of the
  // machine as it is now, to be replayed on `rom`. `busy`: the CPU was not waiting in HALT,
  // so the replay's first period may start a few T-states apart (the script says so).
  static Result<std::unique_ptr<Recorder>> start(const std::string& dir, const std::string& rom,
                                                 bool busy);

  // After a period's screen refresh: the keys that changed since the last one.
  void period();
  // The LCD now is the one the replay must show, and the script is complete; a message when
  // either could not be written.
  Status finish();

  // The program as it was started (argv[0]), which the replay names: a bare name was found on
  // PATH and stays as it is; a path is made absolute, as the replay may first change directory.
  static void set_program(const char* argv0);

  const std::string& script_name() const { return script_name_; }
  const std::string& replay() const { return replay_; }  // the command line that replays it

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  Recorder() = default;
  void note(const std::bitset<64>& held);

  std::string script_name_, lcd_name_, replay_;
  std::unique_ptr<std::FILE, Closer> script_;
  std::bitset<64> held_;  // by index into calc_keys(CALC)
  uint64_t periods_ = 0, noted_at_ = 0;
};
