// runner.cpp: the commands carried out between periods, and what they print and write.
#include "script/runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "display/display.h"
#include "machine/keypad.h"
#include "script/lcd_text.h"
#include "window/png_file.h"

namespace {

const char* reason(int err, const char* otherwise) { return err ? std::strerror(err) : otherwise; }

// A picture file is written whole beside its name and renamed over it, so a script run again
// replaces the last run's picture and a failed write leaves the old one.
class Replacement {
 public:
  explicit Replacement(std::string path) : path_(std::move(path)), temp_(path_ + ".zelkora-tmp") {
    std::remove(temp_.c_str());
  }
  ~Replacement() { std::remove(temp_.c_str()); }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  const std::string& temp() const { return temp_; }
  Status commit() {
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      return Status::failed("could not write " + path_ + ": " + std::strerror(errno));
    }
    return {};
  }

 private:
  std::string path_, temp_;
};

Status write_bytes(const std::string& path, const uint8_t* bytes, size_t size) {
  Replacement file(path);
  {
    std::ofstream out(file.temp(), std::ios::binary | std::ios::trunc);
    if (!out) return Status::failed("could not write " + path + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    if (!out) return Status::failed("could not write " + path + ": " + reason(errno, "write failed"));
  }
  return file.commit();
}

Status write_picture(const std::string& path, const Picture& picture) {
  Replacement file(path);
  Status written = write_png(file.temp(), picture);
  if (written.ok()) return file.commit();
  // The message names the file the user asked for, not the one beside it.
  for (size_t at; (at = written.error.find(file.temp())) != std::string::npos;) {
    written.error.replace(at, file.temp().size(), path);
  }
  return written;
}

}  // namespace

std::optional<int> ScriptRunner::start() {
  settle_lcd();
  return run_due();
}

std::optional<int> ScriptRunner::period() {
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
    if (!steps_.empty()) {
      const Step s = steps_.front();
      steps_.pop_front();
      if (s.kind == Step::Down) keypad_press(static_cast<int>(s.value));
      if (s.kind == Step::Up) keypad_release(static_cast<int>(s.value));
      if (s.kind == Step::Wait) wait_left_ = s.value;
      continue;
    }
    if (next_ == script_.commands.size()) return 0;
    const Command& c = script_.commands[next_++];
    line_ = c.line;
    if (std::optional<int> ended = execute(c)) return ended;
  }
  return std::nullopt;
}

// Down for 50 ms, then up for 50 ms: the next key then comes after a key-up gap, as a
// calculator's keypad scan needs to see it as a new press.
void ScriptRunner::tap(int key) {
  steps_.push_back({Step::Down, static_cast<uint64_t>(key)});
  steps_.push_back({Step::Wait, TAP_PERIODS});
  steps_.push_back({Step::Up, static_cast<uint64_t>(key)});
  steps_.push_back({Step::Wait, TAP_PERIODS});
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
    case Op::Press:
      tap(c.keys.front());
      return std::nullopt;
    case Op::Type:
      for (int key : c.keys) tap(key);
      return std::nullopt;
    case Op::Hold:
      keypad_press(c.keys.front());
      return std::nullopt;
    case Op::Release:
      keypad_release(c.keys.front());
      return std::nullopt;
    case Op::Wait:
      wait_left_ = c.periods;
      return std::nullopt;
    case Op::Lcd:
      std::fputs(joined(lcd_text()).c_str(), stdout);
      std::fflush(stdout);
      return std::nullopt;
    case Op::Screenshot:
      return screenshot(c);
    case Op::ExpectLcd:
      return expect_lcd(c);
    case Op::Send:
    case Op::Get:
      return send_or_get(c);
    case Op::Receive:
      host_.receive(path(c.file));
      transferring_ = true;
      return std::nullopt;
    case Op::Save:
      return image(host_.save, "save: could not write the RAM image ", "write failed");
    case Op::Load:
      return image(host_.load, "load: could not load the RAM image ", "not a RAM image of this model (wrong size)");
    case Op::Quit:
      return c.status;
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
    written = write_picture(file, lcd_screen_picture());
  } else {
    uint8_t bmp[SNAPSHOT_BYTES_MAX];
    const int size = EncodeSnapShot(bmp);
    written = write_bytes(file, bmp, static_cast<size_t>(size));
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
  std::printf("%s:%d: expect-lcd: the LCD differs from %s in %d pixel%s (the first at row %d, column %d, counted "
              "from 1)\nexpected (%s):\n%sthe LCD:\n%s",
              script_.name.c_str(), c.line, file.c_str(), differ, differ == 1 ? "" : "s", first_row, first_column,
              file.c_str(), joined(expected.value()).c_str(), joined(now).c_str());
  std::fflush(stdout);
  return STATUS_EXPECT_FAILED;
}

// A file to send must be readable, so a script that names a missing file hears of that at
// once; the transfer itself checks the file's contents before anything is sent.
std::optional<int> ScriptRunner::send_or_get(const Command& c) {
  const std::string file = path(c.file);
  if (c.op == Op::Send) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f && std::fgetc(f) == EOF && std::ferror(f)) {
      const int err = errno;
      std::fclose(f);
      return fail("send: cannot read " + file + ": " + reason(err, "read failed"));
    }
    if (!f) return fail("send: cannot read " + file + ": " + std::strerror(errno));
    std::fclose(f);
  }
  host_.transfer(c.op == Op::Send ? std::string() : c.name, file);
  transferring_ = true;
  return std::nullopt;
}
