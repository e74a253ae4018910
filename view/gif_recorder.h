// gif_recorder.h: an animated GIF of the LCD, at the calculator's own frame timing.
//
// The one adapter to giflib. A GifRecorder owns the open file, the frame waiting for its
// delay and the last frame written. Offers start, refresh (one LCD refresh, 1/120 s of
// calculator time), finish and the counts for the title bar.
//
// Time: GIF delays are in 1/100 s. A frame's delay is the difference of the refresh counts
// at its start and end, each turned to hundredths (n * 100 / 120, rounded down), so the
// delays add up to the recording's length however the frames fall. A picture is written only
// when it differs from the one before, and not before that one has shown for 2/100 s, the
// least that viewers keep to (a shorter change is seen at its next refresh, or not at all).
// Each frame after the first covers only the pixels that changed, over the ones before it.
// The pixels are the LCD's blur levels and the colour table is the grey palette, so the grey
// of a blinking pixel is recorded as shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/result.h"
#include "view/screen.h"

constexpr int LCD_REFRESH_HZ = 120;
constexpr int GIF_MIN_DELAY = 2;  // hundredths of a second

class GifRecorder {
 public:
  // Creates the file (never over an existing one) for an LCD of `lcd_width` pixels shown at
  // `scale`, with the palette's 256 colours.
  static Result<GifRecorder> start(const std::string& path, int lcd_width, int scale,
                                   Palette palette);

  GifRecorder(GifRecorder&&) noexcept;
  GifRecorder& operator=(GifRecorder&&) noexcept;
  // Finishes the file if finish was not called; an error then goes unreported.
  ~GifRecorder();

  // The LCD as one refresh left it. On an error the recording stops, its file is removed
  // and every later call returns nothing more.
  Status refresh(const LcdLevels& lcd);
  // Writes the waiting frame and closes the file.
  Status finish();

  bool active() const;
  const std::string& path() const { return path_; }
  int frames() const { return frames_; }        // written so far
  int refreshes() const { return refreshes_; }  // seen so far

 private:
  struct File;
  GifRecorder(std::unique_ptr<File> f, std::string path, int width, int scale);
  Status write(int delay);
  Status fail(const std::string& what);

  std::unique_ptr<File> file_;
  std::string path_;
  int width_ = 0, scale_ = 1;
  std::vector<uint8_t> shown_;    // the picture waiting for its delay
  std::vector<uint8_t> written_;  // the last picture in the file
  std::vector<uint8_t> latest_;
  int shown_since_ = 0;  // refresh count at which `shown_` appeared
  int refreshes_ = 0;
  int frames_ = 0;
};
