// gif_recorder.cpp: giflib's encoder, one frame behind the LCD.
#include "view/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Encodes the LCD's pictures as an animated GIF, one frame behind, because a picture's delay is
// known only when the next one replaces it. refresh copies the levels into latest_ and holds the
// current picture in shown_; once that has lasted long enough and a different one arrives, write
// puts shown_ into the file with its delay and keeps it in written_ to find the next frame's
// changed area. finish writes the last held picture and closes. A failed write goes through fail,
// which drops file_, and from then on active is false and further calls do nothing.
int hundredths(int refreshes) {
  return static_cast<int>(int64_t{refreshes} * 100 / LCD_REFRESH_HZ);
}

// giflib's words for its error, with the system's reason where a file operation failed.
std::string why(int gif_error) {
  const char* what = GifErrorString(gif_error);
  std::string s = what ? what : "unknown giflib error";
  // Only a failed file operation gives errno a meaning here, so callers clear it beforehand; a
  // reason left by some earlier call would otherwise be added.
  if ((gif_error == E_GIF_ERR_OPEN_FAILED || gif_error == E_GIF_ERR_WRITE_FAILED ||
       gif_error == E_GIF_ERR_CLOSE_FAILED) &&
      errno != 0) {
    s += std::string(" (") + std::strerror(errno) + ")";
  }
  return s;
}

// The application extension that makes viewers play the recording in a loop.
bool put_loop(GifFileType* gif) {
  static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType forever[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof forever, forever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

struct GifRecorder::File {
  GifFileType* gif = nullptr;
  // Closes the file; giflib's error code when that fails, GIF_OK otherwise.
  int close() {
    int error = GIF_OK;
    if (gif && EGifCloseFile(gif, &error) == GIF_OK) error = GIF_OK;
    gif = nullptr;
    return error;
  }
  ~File() { close(); }
};

Result<GifRecorder> GifRecorder::start(const std::string& path, int lcd_width, int scale,
                                       Palette palette) {
  if (lcd_width <= 0 || scale <= 0) return Failure{"no picture to record in " + path};
  int error = 0;
  errno = 0;
  auto file = std::make_unique<File>();
  // Made here, exclusively, with the permissions the user's umask gives every new file
  // (giflib's own exclusive create makes it 0600); giflib then owns the descriptor.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{"could not create " + path + ": " + std::strerror(errno)};
  file->gif = EGifOpenFileHandle(fd, &error);
  if (!file->gif) {
    close(fd);
    std::remove(path.c_str());
    return Failure{"could not create " + path + ": " + why(error)};
  }

  // From here on fail closes and removes the file. It also leaves r inactive, so its destructor
  // does not try to finish a broken recording.
  GifRecorder r(std::move(file), path, lcd_width, scale);
  GifFileType* gif = r.file_->gif;
  EGifSetGifVersion(gif, true);  // GIF89a: delays and the loop
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (!map) return Failure{r.fail("out of memory").error};
  for (int i = 0; i < 256; ++i) {
    // The table index equals the LCD level, so write can pass the levels to giflib as pixels
    // unconverted.
    const Rgba c = to_rgba(palette[static_cast<size_t>(i)]);
    map->Colors[i] = {c.r, c.g, c.b};
  }
  const bool ok =
      EGifPutScreenDesc(gif, lcd_width * scale, LCD_PIXEL_ROWS * scale, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);  // the file keeps a copy
  if (!ok || !put_loop(gif)) return Failure{r.fail(why(gif->Error)).error};
  return r;
}

GifRecorder::GifRecorder(std::unique_ptr<File> f, std::string path, int width, int scale)
    : file_(std::move(f)), path_(std::move(path)), width_(width), scale_(scale) {}
GifRecorder::GifRecorder(GifRecorder&&) noexcept = default;
GifRecorder& GifRecorder::operator=(GifRecorder&& o) noexcept {
  if (this != &o) {
    (void)finish();
    file_ = std::move(o.file_);
    path_ = std::move(o.path_);
    width_ = o.width_;
    scale_ = o.scale_;
    shown_ = std::move(o.shown_);
    written_ = std::move(o.written_);
    latest_ = std::move(o.latest_);
    shown_since_ = o.shown_since_;
    refreshes_ = o.refreshes_;
    frames_ = o.frames_;
  }
  return *this;
}
GifRecorder::~GifRecorder() { (void)finish(); }

bool GifRecorder::active() const { return file_ && file_->gif; }

Status GifRecorder::fail(const std::string& what) {
  // The caller builds `what` before this runs, since closing ends the use of the GifFileType that
  // holds the error.
  file_->close();
  file_.reset();
  std::remove(path_.c_str());
  return Status::failed("recording stopped: could not write " + path_ + ": " + what);
}

Status GifRecorder::refresh(const LcdLevels& lcd) {
  if (!active()) return {};
  latest_.resize(static_cast<size_t>(width_ * LCD_PIXEL_ROWS));
  for (int y = 0; y < LCD_PIXEL_ROWS; ++y) {
    std::copy_n(lcd.first + static_cast<ptrdiff_t>(y) * lcd.stride, width_,
                &latest_[static_cast<size_t>(y * width_)]);
  }
  // The first refresh is number 0. A picture shown since 0 has had hundredths(2) = 1 at refresh 2,
  // too little, and hundredths(3) = 2 at refresh 3, when a different one may replace it; from 3
  // on, refresh 5 is enough, as 4 - 2 = 2.
  const int now = refreshes_++;
  if (shown_.empty()) {
    shown_ = latest_;
    shown_since_ = now;
  } else if (latest_ != shown_ && hundredths(now) - hundredths(shown_since_) >= GIF_MIN_DELAY) {
    const Status s = write(hundredths(now) - hundredths(shown_since_));
    if (!s.ok()) return s;
    // write needs the old picture in shown_, so the swap comes after it. latest_ gets the old
    // buffer, which the next refresh overwrites.
    shown_.swap(latest_);
    shown_since_ = now;
  }
  return {};
}

Status GifRecorder::write(int delay) {
  GifFileType* gif = file_->gif;
  Rect r{0, 0, width_, LCD_PIXEL_ROWS};
  if (!written_.empty()) {
    r = changed_pixels(shown_.data(), width_, written_.data(), width_, width_, LCD_PIXEL_ROWS);
    if (r.empty()) r = {0, 0, 1, 1};  // nothing changed: one pixel carries the delay
  }

  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;  // each frame paints over the ones before
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType gce[4];
  EGifGCBToExtension(&gcb, gce);
  errno = 0;
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof gce, gce) != GIF_OK ||
      EGifPutImageDesc(gif, r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_, false,
                       nullptr) != GIF_OK) {
    return fail(why(gif->Error));
  }
  std::vector<GifPixelType> line(static_cast<size_t>(r.w * scale_));
  for (int y = r.y; y < r.bottom(); ++y) {
    for (int x = 0; x < r.w; ++x) {
      // x counts from the left edge of the changed area, shown_ from that of the LCD, hence r.x.
      // Each level is repeated scale_ times across, and the finished line is sent scale_ times
      // down.
      std::fill_n(&line[static_cast<size_t>(x * scale_)], scale_,
                  shown_[static_cast<size_t>(y * width_ + r.x + x)]);
    }
    for (int k = 0; k < scale_; ++k) {
      if (EGifPutLine(gif, line.data(), static_cast<int>(line.size())) != GIF_OK)
        return fail(why(gif->Error));
    }
  }
  written_ = shown_;
  ++frames_;
  return {};
}

Status GifRecorder::finish() {
  if (!active()) return {};
  if (!shown_.empty()) {
    // refreshes_ is one past the last refresh, so that one's own time counts. After a single
    // refresh hundredths(1) is 0 and the minimum of 2 applies.
    const Status s =
        write(std::max(GIF_MIN_DELAY, hundredths(refreshes_) - hundredths(shown_since_)));
    if (!s.ok()) return s;
  }
  errno = 0;
  const int error = file_->close();
  if (error != GIF_OK) return fail(why(error));
  file_.reset();
  return {};
}
