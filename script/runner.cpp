// runner.cpp: the commands carried out between periods, and what they print and write.
#include "script/runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "display/display.h"
#include "host/files.h"
#include "machine/keypad.h"
#include "script/lcd_text.h"
#include "view/png_file.h"

namespace {

const char* reason(int err, const char* otherwise) { return err ? std::strerror(err) : otherwise; }

// A picture replaces its file whole, as the RAM image does: a script run again replaces the
// last run's picture, a failed write leaves the old one, and a name that is not a regular file
// (a device, a FIFO, a directory, a symbolic link) is refused rather than written through.
Status replace(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (const std::optional<FileFault> fault =
          host_replace_file(path.c_str(), bytes.data(), bytes.size()))
    return Status::failed("could not write " + path + ": " + fault->reason);
  return {};
}

}  // namespace

std::optional<int> ScriptRunner::start() {
  settle_lcd();
  return run_due();
}

std::optional<int> ScriptRunner::period() {
  keys_.step(++periods_);
  if (transferring_) {
    const std::optional<std::string> failed = host_.transfer_end();
    if (!failed) return std::nullopt;
    transferring_ = false;
    if (!failed->empty()) return fail(*failed);
  }
  if (wait_left_ > 0) --wait_left_;
  return run_due();
}

int ScriptRunner::stop(const std::string& why) { return fail(why); }

std::optional<int> ScriptRunner::run_due() {
  while (wait_left_ == 0 && !transferring_) {
    if (keys_.taps_done() < last_tap_) return std::nullopt;
    if (next_ == script_.commands.size()) return 0;
    const Command& c = script_.commands[next_++];
    line_ = c.line;
    // Whatever a command meets (a picture too big for the memory left), the run ends with its
    // line and status 2, and the program's way out releases what it holds.
    try {
      if (std::optional<int> ended = execute(c)) return ended;
    } catch (const std::bad_alloc&) {
      return fail(std::string(command_word(c.op)) + ": not enough memory");
    } catch (const std::exception& e) {
      return fail(std::string(command_word(c.op)) + ": " + e.what());
    }
  }
  return std::nullopt;
}

// Down for 50 ms, then up for 50 ms: the next key then comes after a key-up gap, as a
// calculator's keypad scan needs to see it as a new press.
static_assert(SCRIPT_KEYS.hold == TAP_PERIODS && SCRIPT_KEYS.release_gap == TAP_PERIODS);
void ScriptRunner::tap(int key) {
  last_tap_ = keys_.tap(key);
  keys_.step(periods_);  // the first key goes down before the next period
}

int ScriptRunner::fail(const std::string& message) {
  const int line = line_ ? line_ : (script_.commands.empty() ? 1 : script_.commands.front().line);
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d: %s\n", script_.name.c_str(), line, message.c_str());
  return STATUS_SCRIPT_ERROR;
}

std::string ScriptRunner::path(const std::string& file) const {
  if (script_.dir.empty() || std::filesystem::path(file).is_absolute()) return file;
  return (std::filesystem::path(script_.dir) / file).string();
}

std::optional<int> ScriptRunner::execute(const Command& c) {
  switch (c.op) {
    case Op::Press: tap(c.keys.front()); return std::nullopt;
    case Op::Type:
      for (int key : c.keys) tap(key);
      return std::nullopt;
    case Op::Hold: keypad_press(c.keys.front()); return std::nullopt;
    case Op::Release: keypad_release(c.keys.front()); return std::nullopt;
    case Op::Wait: wait_left_ = c.periods; return std::nullopt;
    case Op::Lcd:
      std::fputs(joined(lcd_text()).c_str(), stdout);
      std::fflush(stdout);
      return std::nullopt;
    case Op::Screenshot: return screenshot(c);
    case Op::ExpectLcd: return expect_lcd(c);
    case Op::Send:
    case Op::Get: return send_or_get(c);
    case Op::Receive: return send_or_get(c);
    case Op::Save: return image(host_.save, "save: could not write the RAM image ", "write failed");
    case Op::Load:
      return image(host_.load, "load: could not load the RAM image ",
                   "not a RAM image of this model (wrong size)");
    case Op::Quit: return c.status;
  }
  return std::nullopt;
}

// The RAM image's save or load; on failure the reason, or `otherwise` when the host gave none.
std::optional<int> ScriptRunner::image(bool (*step)(), const char* failed, const char* otherwise) {
  errno = 0;
  if (step()) return std::nullopt;
  const int err = errno;
  return fail(failed + std::string(host_.image_name) + ": " + reason(err, otherwise));
}

std::optional<int> ScriptRunner::screenshot(const Command& c) {
  const std::string file = path(c.file);
  Status written;
  if (is_png_name(file)) {
    Result<std::vector<uint8_t>> png = encode_png(lcd_screen_picture(), file);
    written = png.ok() ? replace(file, png.value()) : Status::failed(png.error());
  } else {
    std::vector<uint8_t> bmp(SNAPSHOT_BYTES_MAX);
    bmp.resize(static_cast<size_t>(EncodeSnapShot(bmp.data())));
    written = replace(file, bmp);
  }
  if (!written.ok()) return fail("screenshot: " + written.error);
  return std::nullopt;
}

std::optional<int> ScriptRunner::expect_lcd(const Command& c) {
  const std::string file = path(c.file);
  Result<LcdText> expected = read_lcd_picture(file);
  if (!expected.ok()) return fail("expect-lcd: " + expected.error());
  const LcdText now = lcd_text();
  if (now == expected.value()) return std::nullopt;

  int differ = 0, first_row = 0, first_column = 0;
  for (size_t y = 0; y < now.size(); ++y) {
    for (size_t x = 0; x < now[y].size(); ++x) {
      if (now[y][x] == expected.value()[y][x]) continue;
      if (differ++ == 0) {
        first_row = static_cast<int>(y) + 1;
        first_column = static_cast<int>(x) + 1;
      }
    }
  }
  std::printf(
      "%s:%d: expect-lcd: the LCD differs from %s in %d pixel%s (the first at row %d, column %d, counted "
      "from 1)\nexpected (%s):\n%sthe LCD:\n%s",
      script_.name.c_str(), c.line, file.c_str(), differ, differ == 1 ? "" : "s", first_row,
      first_column, file.c_str(), joined(expected.value()).c_str(), joined(now).c_str());
  std::fflush(stdout);
  return STATUS_EXPECT_FAILED;
}

// A file to send must be a readable regular file, and the file a get or receive writes a
// regular file or none (for get all a directory too, which takes a file for each variable),
// so that a script that names the wrong file hears of it at once, and nothing waits on a FIFO
// or replaces a device. The transfer itself checks the file's contents before anything is
// sent.
std::optional<int> ScriptRunner::send_or_get(const Command& c) {
  const std::string file = path(c.file);
  if (c.op == Op::Send) {
    if (const std::optional<FileFault> fault = host_check_readable(file.c_str()))
      return fail("send: cannot read " + file + ": " + fault->reason);
  } else if (!(c.op == Op::Get && c.name == "all" && host_directory_exists(file.c_str()))) {
    if (const std::optional<FileFault> fault = host_check_replaceable(file.c_str()))
      return fail(std::string(command_word(c.op)) + ": cannot write " + file + ": " +
                  fault->reason);
  }
  if (c.op == Op::Receive) {
    host_.receive(file);
  } else {
    host_.transfer(c.op == Op::Send ? std::string() : c.name, file);
  }
  transferring_ = true;
  return std::nullopt;
}
