// pictures.cpp: the window's picture, and the pictures of the LCD that its hotkeys write.
//
//   Print Screen  the LCD as PNG files, at 1x and at the window's scale  } once per press,
//   Scroll Lock   start or stop an animated GIF of the LCD               } whatever else is held
//   (Pause and Num Lock, the help overlay and the keypad, are views of the window's own.)
// The files go to the directory of the BMP snapshot (-bmp), numbered one past the highest
// there: snapshot-0001.png and snapshot-0001-4x.png, recording-0001.gif. Both take the LCD as
// the last refresh drew it, grey levels included; a recording takes every refresh.
#include "shell/pictures.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/session.h"
#include "shell/title.h"
#include "view/gif_recorder.h"
#include "view/png_file.h"
#include "view/screen.h"

namespace {

LcdLevels lcd_now() {
  const LcdShape& s = lcd_shape();
  return {video_frame + s.first_pixel(), s.width, SCREEN_W};
}

Palette palette_now() { return Palette(video_palette, 256); }

std::string picture_dir() { return std::filesystem::path(BMPfilename).parent_path().string(); }

int picture_scale() { return session.window ? session.window->scale() : 1; }

// --- the title ---------------------------------------------------------------------------------
constexpr const char* PNG_FAILED = "PNG snapshot NOT written (see the terminal)";
constexpr const char* GIF_FAILED = "GIF recording FAILED (see the terminal)";

// A failure of ours in the title goes when the same kind of picture next succeeds.
void clear_failure(const char* ours) {
  if (TitleSays(ours)) ShowTitle(nullptr);
}

// --- Print Screen -------------------------------------------------------------------------------
void png_snapshot() {
  const Result<std::vector<std::string>> written =
      write_lcd_pngs(picture_dir(), lcd_now(), palette_now(), picture_scale());
  if (!written.ok()) {
    std::fprintf(stderr, "PNG snapshot not written: %s\n", written.error().c_str());
    ShowTitle(PNG_FAILED);
    return;
  }
  std::string names;
  for (const std::string& n : written.value()) names += (names.empty() ? "" : " and ") + n;
  std::printf("Snapshot written to %s\n", names.c_str());
  std::fflush(stdout);
  clear_failure(PNG_FAILED);
  std::string files;
  for (const std::string& n : written.value())
    files += (files.empty() ? "" : " ") + std::filesystem::path(n).filename().string();
  ShowNotice("PNG " + files);
}

// --- Edit > Copy screen ------------------------------------------------------------------------
// The LCD at the window's scale, as Print Screen's larger file has it, on the clipboard.
constexpr const char* COPY_FAILED = "screen NOT copied (see the terminal)";

void copy_screen() {
  const Picture picture = lcd_picture(lcd_now(), palette_now(), picture_scale());
  const Result<std::vector<uint8_t>> png = encode_png(picture, "the screen");
  std::optional<std::string> failed = png.ok() ? std::nullopt : std::optional(png.error());
  if (!failed) failed = session.window->copy_picture(png.value());
  if (failed) {
    std::fprintf(stderr, "Screen not copied: %s\n", failed->c_str());
    ShowTitle(COPY_FAILED);
    return;
  }
  clear_failure(COPY_FAILED);
  ShowNotice("copied the screen (" + std::to_string(picture.width) + " x " +
             std::to_string(picture.height) + " PNG)");
}

// --- Scroll Lock ----------------------------------------------------------------------------------
// The recording that runs; at the end of the program it is finished and said so.
struct Recording {
  std::optional<GifRecorder> gif;

  // Finishes the file; false (and said why) when that failed.
  bool stop() {
    if (!gif) return true;
    const Status done = gif->finish();
    if (done.ok()) {
      std::printf("Recording written to %s: %d frame%s, %.2f s\n", gif->path().c_str(),
                  gif->frames(), gif->frames() == 1 ? "" : "s",
                  static_cast<double>(gif->refreshes()) / LCD_REFRESH_HZ);
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "GIF %s\n", done.error.c_str());
    }
    gif.reset();
    TitleGifRecording("");
    return done.ok();
  }
  ~Recording() { stop(); }
};
Recording recording;

void start_recording() {
  const std::string dir = picture_dir();
  const Result<int> n = next_number(dir, "recording");
  if (!n.ok()) {
    std::fprintf(stderr, "GIF recording not started: %s\n", n.error().c_str());
    ShowTitle(GIF_FAILED);
    return;
  }
  Result<GifRecorder> gif = GifRecorder::start(numbered_name(dir, "recording", n.value(), ".gif"),
                                               lcd_shape().width, picture_scale(), palette_now());
  if (!gif.ok()) {
    std::fprintf(stderr, "GIF recording not started: %s\n", gif.error().c_str());
    ShowTitle(GIF_FAILED);
    return;
  }
  recording.gif.emplace(std::move(gif.value()));
  TitleGifRecording(recording.gif->path());
  std::printf("Recording the LCD to %s (Scroll Lock stops)\n", recording.gif->path().c_str());
  std::fflush(stdout);
  ForgetTitleMessage(GIF_FAILED);
  ShowTitleAgain();
}

void stop_recording() {
  if (recording.stop()) {
    ShowTitleAgain();
  } else {
    ShowTitle(GIF_FAILED);
  }
}

}  // namespace

void TakePngSnapshot() { png_snapshot(); }

void CopyScreen() { copy_screen(); }

bool GifRecording() { return recording.gif.has_value(); }

void FinishGif() { recording.stop(); }

void StartStopGif() { recording.gif ? stop_recording() : start_recording(); }

void ShowPicture() {
  if (recording.gif) {
    const Status s = recording.gif->refresh(lcd_now());
    if (!s.ok()) {
      std::fprintf(stderr, "GIF %s\n", s.error.c_str());
      recording.gif.reset();
      TitleGifRecording("");
      ShowTitle(GIF_FAILED);
    }
  }
  if (session.window && video_mode == MODE_GRAPHICS)
    session.window->present(video_frame, video_palette, kb_key);
}
