// recorder.cpp: the recording's files, and the key changes noted period by period.
#include "script/recorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/state.h"
#include "script/lcd_text.h"
#include "view/png_file.h"

namespace {

// The calculator keys held now, by their index in calc_keys: a key counts as held while any
// PC key that presses it is down.
std::bitset<64> held_keys() {
  const std::span<const CalcKey> keys = calc_keys(CALC);
  std::bitset<64> held;
  for (int code = 1; code < KB_KEYS; ++code) {
    if (!kb_key[code]) continue;
    if (const CalcKey* k = calc_key_of(CALC, code)) {
      // The difference is a valid index only while calc_key_of points into the same array that
      // calc_keys returns. Two PC keys for one calculator key set the same bit.
      const size_t i = static_cast<size_t>(k - keys.data());
      // std::bitset::set throws beyond its last bit, so a key at index 64 or above is left out;
      // note stops at the same bound.
      if (i < held.size()) held.set(i);
    }
  }
  return held;
}

// A word the shell takes as it stands, or else in single quotes.
std::string quoted(const std::string& s) {
  // An empty word must be quoted, or it would vanish from the command line.
  if (!s.empty() &&
      s.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-=:,@%") ==
          std::string::npos) {
    return s;
  }
  std::string q = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, the quote escaped
  // and the quoting reopened: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A new file (never one that exists) holding `bytes`; a message when it cannot be written.
Status write_new(const std::string& path, const void* bytes, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) return Status::failed("could not create " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes, 1, size, f) == size;
  // Kept now, as fclose may overwrite the reason for a short write.
  const int err = errno;
  // fclose stands first so that the file is closed after a short write too. It flushes the buffer,
  // so a full disk may show only here.
  if (std::fclose(f) != 0 || !written) {
    std::remove(path.c_str());
    return Status::failed("could not write " + path + ": " + std::strerror(written ? errno : err));
  }
  return {};
}

std::string program_name = "zelkora";

}  // namespace

void Recorder::set_program(const char* argv0) {
  if (!argv0 || !*argv0) return;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(argv0, ec);
  // Started as ./zelkora in /opt/z, the name becomes /opt/z/zelkora. This depends on the working
  // directory at the time of the call, and start uses whatever name is set by then.
  program_name = std::strchr(argv0, '/') && !ec ? absolute.lexically_normal().string() : argv0;
}

Result<std::unique_ptr<Recorder>> Recorder::start(const std::string& dir, const std::string& rom,
                                                  bool busy) {
  // One number serves all three files, so that the image, script and LCD picture of a recording
  // stay recognisable as a set.
  Result<int> n = next_number(dir, "record");
  if (!n.ok()) return Failure{n.error()};
  std::unique_ptr<Recorder> r(new Recorder);
  const std::string image_name =
      numbered_name(dir, "record", n.value(), "." + std::to_string(CALC));
  r->script_name_ = numbered_name(dir, "record", n.value(), ".txt");
  r->lcd_name_ = numbered_name(dir, "record", n.value(), ".lcd");

  std::vector<uint8_t> image(SAVSIZE);
  SaveState(image.data());
  if (Status s = write_new(image_name, image.data(), image.size()); !s.ok())
    return Failure{s.error};
  r->script_.reset(std::fopen(r->script_name_.c_str(), "wx"));
  if (!r->script_)
    return Failure{"could not create " + r->script_name_ + ": " + std::strerror(errno)};

  // The image's name must start the command line as the model's suffix; from another
  // directory the replay goes there first.
  const std::filesystem::path image_file = std::filesystem::path(image_name).filename();
  const std::filesystem::path script_file = std::filesystem::path(r->script_name_).filename();
  std::error_code
      ec;  // no absolute name (an empty one, a working directory gone): the name as given
  const std::filesystem::path absolute_rom = std::filesystem::absolute(rom, ec);
  // The replay's cd would make a relative ROM path point elsewhere; with no directory there is no
  // cd, and the name stays as given.
  const std::string rom_name = dir.empty() || ec ? rom : absolute_rom.string();
  r->replay_ = (dir.empty() ? "" : "cd " + quoted(dir) + " && ") +
               quoted(std::as_const(program_name)) + " " + quoted(image_file.string()) + " -rom " +
               quoted(rom_name) + " -script " + quoted(script_file.string());
  std::fprintf(
      r->script_.get(),
      "# Keys pressed in the window of a TI-%d, with the interrupt periods (1/120 s) between\n"
      "# them, from the state in %s. Replay:\n#   %s\n"
      "# The replay ends by comparing the LCD with %s, the LCD when the recording stopped.\n",
      CALC, image_file.string().c_str(), r->replay_.c_str(),
      std::filesystem::path(r->lcd_name_).filename().string().c_str());
  if (busy) {
    std::fputs(
        "# The calculator was busy when the recording started: the replay's first period may start a\n"
        "# few T-states apart from the recorded one.\n",
        r->script_.get());
  }

  // ScriptRunner::start settles the LCD too, before its first command, so recording and replay
  // start from the same blur.
  settle_lcd();
  // held_ is still empty and no period has passed, so this writes hold lines only.
  r->note(held_keys());
  return r;
}

void Recorder::period() {
  // Counted before the comparison: a change seen in the first call is written after "wait 1p", and
  // the runner carries out the commands after that wait once one period has ended.
  ++periods_;
  const std::bitset<64> held = held_keys();
  if (held != held_) note(held);
}

void Recorder::note(const std::bitset<64>& held) {
  std::FILE* f = script_.get();
  // The wait runs from the last note, not from the start: changes at periods 6 and 10 give "wait
  // 6p" and "wait 4p".
  if (periods_ > noted_at_)
    std::fprintf(f, "wait %llup\n", static_cast<unsigned long long>(periods_ - noted_at_));
  noted_at_ = periods_;
  const std::span<const CalcKey> keys = calc_keys(CALC);
  // Releases are written before holds, each found by comparing the new set with held_, which is
  // replaced only after both passes.
  for (bool down : {false, true}) {
    for (size_t i = 0; i < keys.size() && i < held.size(); ++i) {
      if (held[i] == down && held_[i] != down)
        std::fprintf(f, "%s %s\n", down ? "hold" : "release", keys[i].name);
    }
  }
  held_ = held;
}

Status Recorder::finish() {
  const std::string lcd = joined(lcd_text());
  // A failure here is kept and returned last, so the script is still completed.
  Status written = write_new(lcd_name_, lcd.data(), lcd.size());
  std::FILE* f = script_.get();
  if (periods_ > noted_at_)
    std::fprintf(f, "wait %llup\n", static_cast<unsigned long long>(periods_ - noted_at_));
  noted_at_ = periods_;
  // The bare file name is enough, as the runner looks for it in the script's directory.
  std::fprintf(f, "expect-lcd %s\n", std::filesystem::path(lcd_name_).filename().string().c_str());
  // The fprintf calls are not checked one by one; ferror reports a failure of an earlier one.
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  const int err = errno;
  // release keeps Closer from closing the file a second time. script_ is null from here on, so
  // period and finish must not be called again.
  if (std::fclose(script_.release()) != 0 || !ok) {
    return Status::failed("could not write " + script_name_ + ": " +
                          std::strerror(ok ? errno : err));
  }
  return written;
}
