// files_test.cpp: PNG snapshots and GIF recordings of the LCD, read back with libpng and giflib
// and, where ImageMagick is installed, with its identify as an independent reader.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/lib/disk_full.h"
#include "tests/lib/tempdir.h"
#include "view/gif_recorder.h"
#include "view/png_file.h"

namespace {

// A palette with a colour of its own for each level, so a pixel read back names its level.
struct Colours {
  // Channels run from 0 to 63. Red holds a level's low six bits and green its high six, so no two
  // levels share a colour: 5 and 69 both have red 5, but green 1 against 17.
  PaletteEntry entries[256];
  Colours() {
    for (int i = 0; i < 256; ++i) {
      entries[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) & 63),
                    static_cast<uint8_t>(63 - (i & 63))};
    }
  }
  Palette palette() const { return Palette(entries, 256); }
  Rgba of(uint8_t level) const { return to_rgba(entries[level]); }
};

// An LCD picture of 96 x 64 blur levels.
struct Levels {
  std::vector<uint8_t> v;
  int width;
  // The height is fixed at 64 and just the width varies; the tests use 96 and 128 columns.
  explicit Levels(int w, uint8_t fill = 128) : v(static_cast<size_t>(w) * 64, fill), width(w) {}
  // There is no range check: x must be below width and y below 64, or the index lands in another
  // row or past the end of v.
  uint8_t& at(int x, int y) { return v[static_cast<size_t>(y * width + x)]; }
  // Points into v without copying, so the Levels must outlive the use of the view. A temporary, as
  // in refresh(pattern(128, 0).view()), lasts until that full expression ends.
  LcdLevels view() const { return {v.data(), width, width}; }
};

// The remainder keeps levels within 0 to 128. A step of the seed adds 41, which shares no factor
// with 129, so pictures whose seeds are less than 129 apart differ at every pixel: at (0, 0) seeds
// 0, 1 and 2 give 0, 41 and 82.
Levels pattern(int w, int seed) {
  Levels l(w);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < w; ++x)
      l.at(x, y) = static_cast<uint8_t>((x * 7 + y * 3 + seed * 41) % 129);
  }
  return l;
}

// Uses libpng's simplified API: the first call reads the header, the format then asks for 8-bit
// RGBA whatever the file stores, and the last call fills the pixels. A file that cannot be read
// gives a default Picture, so callers assert the size before they look at pixels.
Picture read_png(const std::string& name) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, name.c_str())) return p;
  image.format = PNG_FORMAT_RGBA;
  p = Picture(static_cast<int>(image.width), static_cast<int>(image.height));
  // A row stride of 0 means rows packed at the picture's width, which is how the buffer was sized
  // from the header.
  if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) p = Picture();
  png_image_free(&image);
  return p;
}

// The shell's "command -v" exits with 0 when it finds the tool, so checks that need ImageMagick
// are left out, not failed, where it is not installed.
bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null").c_str()) == 0;
}

// Collects standard output until fread returns 0. The exit status is ignored and a failed popen
// gives an empty string, so a command that fails shows up as a mismatch in the caller's
// comparison.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    pclose(f);
  }
  return out;
}

}  // namespace

// --- PNG -------------------------------------------------------------------------------------
TEST(Png, LcdAtOneAndAtTheWindowsScaleHasTheLcdsPixels) {
  TempDir dir;
  const Colours c;
  Levels lcd(96);
  for (int x = 0; x < 96; ++x) lcd.at(x, 0) = 15;   // a dark top row
  // Drawn after the row, so the corner (95, 0) ends at 70, not 15.
  for (int y = 0; y < 64; ++y) lcd.at(95, y) = 70;  // a grey right column
  // A single dark pixel away from the centre tells a mirrored or transposed picture from the right
  // one.
  lcd.at(10, 30) = 15;

  Result<std::vector<std::string>> names =
      write_lcd_pngs(dir.path.string(), lcd.view(), c.palette(), 3);
  ASSERT_TRUE(names.ok()) << names.error();
  // An assertion, because the lines below index both names.
  ASSERT_EQ(names.value().size(), 2u);
  EXPECT_EQ(names.value()[0], dir / "snapshot-0001.png");
  EXPECT_EQ(names.value()[1], dir / "snapshot-0001-3x.png");

  for (int scale : {1, 3}) {
    SCOPED_TRACE(std::to_string(scale) + "x");
    const Picture p = read_png(names.value()[scale == 1 ? 0 : 1]);
    ASSERT_EQ(p.width, 96 * scale);
    ASSERT_EQ(p.height, 64 * scale);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 96; ++x) {
        // Compares two opposite corners of the block that an LCD pixel becomes. At 3x, pixel (10,
        // 30) is checked at (30, 90) and (32, 92); at 1x both corners are the same pixel.
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{scale - 1, scale - 1}}) {
          ASSERT_EQ(p.at(x * scale + dx, y * scale + dy), c.of(lcd.at(x, y))) << x << "," << y;
        }
      }
    }
  }
  if (have("identify")) {
    EXPECT_EQ(run("identify -format '%w %h' " + names.value()[1]), "288 192");
  }

  // The next press takes the next number; 1x alone writes one file.
  Result<std::vector<std::string>> again =
      write_lcd_pngs(dir.path.string(), lcd.view(), c.palette(), 1);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value(), std::vector<std::string>{dir / "snapshot-0002.png"});
}

TEST(Png, NeverReplacesAFileAndLeavesNothingWhenItFails) {
  TempDir dir;
  const Picture p(8, 8, {10, 20, 30, 255});
  // The file's own text is the evidence: reading it back further down shows that the refused write
  // neither truncated nor replaced it.
  write_text(dir / "taken.png", "keep me");
  const Status taken = write_png(dir / "taken.png", p);
  EXPECT_FALSE(taken.ok());
  EXPECT_NE(taken.error.find("taken.png"), std::string::npos) << taken.error;
  EXPECT_NE(taken.error.find("exists"), std::string::npos) << taken.error;
  EXPECT_EQ(read_text(dir / "taken.png"), "keep me");

  const Status missing = write_png(dir / "no/such/dir/a.png", p);
  EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;

  // A write that fails part way (the file may grow to 1 KB) removes what it wrote.
  Picture noise(300, 300);
  // The bytes vary across 90,000 pixels so that the compressed file outgrows the 1024 bytes
  // allowed and the write fails after it has begun.
  for (size_t i = 0; i < noise.pixels.size(); ++i)
    noise.pixels[i] = {static_cast<uint8_t>(i * 7919), static_cast<uint8_t>(i * 31),
                       static_cast<uint8_t>(i >> 3), 255};
  Status full;
  {
    // The inner block confines the limit to this one write; the status is declared outside it so
    // that it can be examined afterwards.
    DiskFull limit(1024);
    full = write_png(dir / "big.png", noise);
  }
  EXPECT_FALSE(full.ok());
  EXPECT_NE(full.error.find("could not write"), std::string::npos) << full.error;
  EXPECT_FALSE(std::filesystem::exists(dir / "big.png"));
}

// The path serves twice: to read the bytes, and as the name decode_png puts in its error.
Result<Picture> load_png(const std::string& path) { return decode_png(read_text(path), path); }

// decode_png reads back what write_png wrote, a grey PNG with alpha from ImageMagick as an
// independent writer, and says which file is no PNG.
TEST(Png, DecodeReadsAnyPngAndNamesTheFileItCannotRead) {
  TempDir dir;
  Picture p(5, 3);
  // Fifteen pixels keep these sums within a byte: red climbs from 0 to 238 and blue falls from 255
  // to 241, so a swapped channel or a misplaced pixel breaks the comparison.
  for (size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = {static_cast<uint8_t>(i * 17), 200, static_cast<uint8_t>(255 - i), 255};
  ASSERT_TRUE(write_png(dir / "ours.png", p).ok());
  Result<Picture> ours = load_png(dir / "ours.png");
  ASSERT_TRUE(ours.ok()) << ours.error();
  EXPECT_EQ(ours.value().width, 5);
  EXPECT_EQ(ours.value().height, 3);
  EXPECT_EQ(ours.value().pixels, p.pixels);

  if (have("convert")) {
    // The / binds tighter than +, so dir / "grey.png" is joined first and then added to the
    // command. Colour type 4 is grey with alpha.
    ASSERT_EQ(std::system(("convert -size 2x1 xc:'graya(40%,0.5)' -define png:color-type=4 " +
                           dir / "grey.png")
                              .c_str()),
              0);
    Result<Picture> grey = load_png(dir / "grey.png");
    ASSERT_TRUE(grey.ok()) << grey.error();
    ASSERT_EQ(grey.value().width, 2);
    // 40% of 255 is 102 and half of 255 is 127.5; the tolerance of 1 allows for either rounding.
    EXPECT_NEAR(grey.value().at(1, 0).r, 102, 1);
    EXPECT_EQ(grey.value().at(1, 0).g, grey.value().at(1, 0).r);
    EXPECT_NEAR(grey.value().at(1, 0).a, 128, 1);
  }

  write_text(dir / "text.png", "not a picture");
  const Result<Picture> text = load_png(dir / "text.png");
  ASSERT_FALSE(text.ok());
  // rfind with position 0 can match just at the start, so a result of 0 means the error begins
  // with this text; what follows the colon is left open.
  EXPECT_EQ(text.error().rfind("cannot read " + dir / "text.png" + ": ", 0), 0u) << text.error();
  // The size is asked before the pixels take memory.
  const Result<Picture> refused = decode_png(
      read_text(dir / "ours.png"), "ours.png", [](int w, int h) -> std::optional<std::string> {
        // A returned string refuses the picture and becomes the error word for word.
        return "refused at " + std::to_string(w) + " x " + std::to_string(h);
      });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "refused at 5 x 3");
}

TEST(NumberedNames, OnePastTheHighestNumberOfTheStem) {
  TempDir dir;
  const std::string d = dir.path.string();
  // An empty directory starts the count at 1.
  ASSERT_EQ(next_number(d, "snapshot").value(), 1);
  for (const char* name : {"snapshot-0003.png", "snapshot-0010-4x.png", "snapshot-12.png",
                           "snapshot-x.png", "recording-0040.gif", "snapshots-0099.png"}) {
    write_text(dir / name, "");
  }
  // The highest snapshot number that counts is 10, from the name with a scale suffix. Counting
  // snapshot-12 would give 13, and taking "snapshots" for the stem would give 100.
  EXPECT_EQ(next_number(d, "snapshot").value(), 11) << "short numbers and other stems do not count";
  EXPECT_EQ(next_number(d, "recording").value(), 41);
  EXPECT_EQ(numbered_name(d, "recording", 41, ".gif"), dir / "recording-0041.gif");
  // Four digits is the least width, not a limit, and an empty directory adds no separator.
  EXPECT_EQ(numbered_name("", "snapshot", 12345, ".png"), "snapshot-12345.png");

  // A directory that does not exist is an error, not an empty one whose next number would be 1.
  Result<int> missing = next_number(dir / "gone", "snapshot");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("gone"), std::string::npos) << missing.error();
}

// --- GIF -------------------------------------------------------------------------------------
struct GifFrame {
  int delay;                    // hundredths of a second
  std::vector<uint8_t> canvas;  // the whole picture once this frame is painted
};

struct ReadGif {
  int width = 0, height = 0;
  std::vector<Rgba> colours;
  std::vector<GifFrame> frames;
  std::string error;
};

// Decodes the file with giflib and plays its frames onto one canvas of colour indices, so a frame
// that stores just a changed rectangle can still be compared as a whole picture. Failure is
// reported in error, with frames left empty.
ReadGif read_gif(const std::string& name) {
  ReadGif r;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(name.c_str(), &error);
  if (!gif) {
    r.error = GifErrorString(error);
    return r;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    r.error = GifErrorString(gif->Error);
  } else {
    r.width = gif->SWidth;
    r.height = gif->SHeight;
    // A GIF may have no global colour table, so the pointer is tested before the count.
    for (int i = 0; gif->SColorMap && i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      r.colours.push_back({c.Red, c.Green, c.Blue, 255});
    }
    std::vector<uint8_t> canvas(static_cast<size_t>(r.width * r.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      const GifImageDesc& d = s.ImageDesc;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          // Frame coordinates are relative to the frame's own rectangle, hence Top and Left.
          // Indices are copied as they are, without consulting disposal or transparency, so pixels
          // outside the rectangle keep what earlier frames painted.
          canvas[static_cast<size_t>((d.Top + y) * r.width + d.Left + x)] =
              s.RasterBits[y * d.Width + x];
        }
      }
      r.frames.push_back({gcb.DelayTime, canvas});
    }
  }
  // Closing frees what giflib read, so everything kept in r has been copied out by now. It runs
  // after a failed DGifSlurp too.
  DGifCloseFile(gif, &error);
  return r;
}

// Repeats each level as a block of scale by scale pixels; integer division maps back to the
// source, so at scale 2 output columns 4 and 5 both read column 2.
std::vector<uint8_t> scaled(const Levels& l, int scale) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 64 * scale; ++y) {
    for (int x = 0; x < l.width * scale; ++x)
      out.push_back(l.v[static_cast<size_t>(y / scale * l.width + x / scale)]);
  }
  return out;
}

// Refreshes come at 120 a second. Each row: the picture shown and for how many refreshes.
// A picture is written once the one before it has shown 2/100 s; its delay runs to the
// refresh at which the next is written.
TEST(Gif, FramesWithTheirDelaysAddUpToTheRecordingsLength) {
  TempDir dir;
  const Colours c;
  const Levels a = pattern(96, 0), b = pattern(96, 1), flash = pattern(96, 2);
  Levels small_change = a;
  // The pattern has (50 * 7 + 40 * 3) % 129 = 83 here, so 15 is a real change.
  small_change.at(50, 40) = 15;

  struct Shown {
    const Levels* picture;
    int refreshes;
  };
  // clang-format off
  const Shown timeline[] = {
      {&a, 12},            // 0.10 s
      {&b, 60},            // 0.50 s
      {&flash, 1},         // one refresh: written, held for 2/100 s
      {&a, 30},            // shown from refresh 73, written at 75 (62/100 s)
      {&small_change, 17}, // from refresh 103 (85/100 s): a frame of the one changed pixel
  };
  // clang-format on
  Result<GifRecorder> started = GifRecorder::start(dir / "recording-0001.gif", 96, 2, c.palette());
  ASSERT_TRUE(started.ok()) << started.error();
  GifRecorder& rec = started.value();
  int total = 0;
  for (const Shown& s : timeline) {
    // The five rows add up to 120 refreshes, exactly one second.
    for (int i = 0; i < s.refreshes; ++i) ASSERT_TRUE(rec.refresh(s.picture->view()).ok());
    total += s.refreshes;
  }
  EXPECT_EQ(rec.refreshes(), total);
  // The file is read back after finish, which also supplies the last frame's delay.
  ASSERT_TRUE(rec.finish().ok());
  EXPECT_FALSE(rec.active());

  const ReadGif gif = read_gif(dir / "recording-0001.gif");
  ASSERT_EQ(gif.error, "");
  EXPECT_EQ(gif.width, 192);
  EXPECT_EQ(gif.height, 128);
  ASSERT_EQ(gif.colours.size(), 256u);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(gif.colours[static_cast<size_t>(i)], c.of(static_cast<uint8_t>(i))) << "colour " << i;

  // a from refresh 0 (0/100 s), b from 12 (10/100), the flash from 72 (60/100), a from 75
  // (62/100), the change from 103 (85/100), the end at 120 (100/100): 1.00 s in all.
  const std::vector<std::pair<const Levels*, int>> want = {
      {&a, 10}, {&b, 50}, {&flash, 2}, {&a, 23}, {&small_change, 15}};
  // Delays are differences between times rounded down, so rounding does not pile up. The flash
  // starts at refresh 72 (60/100 s); refresh 74 is still 61/100, and 75 is the first at 62/100,
  // which gives the flash its 2.
  ASSERT_EQ(gif.frames.size(), want.size());
  int sum = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(gif.frames[i].delay, want[i].second) << "frame " << i;
    // Compared with == inside EXPECT_TRUE so that a mismatch names the frame instead of printing
    // 24,576 levels.
    EXPECT_TRUE(gif.frames[i].canvas == scaled(*want[i].first, 2)) << "frame " << i;
    sum += gif.frames[i].delay;
  }
  EXPECT_EQ(sum, 100);
  EXPECT_EQ(rec.frames(), 5);

  if (have("identify")) {
    // identify applies the format once per frame, and %T is the delay in hundredths of a second.
    EXPECT_EQ(run("identify -format '%T,' " + dir / "recording-0001.gif"), "10,50,2,23,15,");
  }
}

TEST(Gif, AnUnchangingPictureIsOneFrameAndAOneRefreshBlinkBetweenWritesIsDropped) {
  TempDir dir;
  const Colours c;
  const Levels a = pattern(128, 0), blink = pattern(128, 5);
  Result<GifRecorder> rec = GifRecorder::start(dir / "r.gif", 128, 1, c.palette());
  ASSERT_TRUE(rec.ok()) << rec.error();
  // Refresh 1 shows the blink 1/120 s after the start, before a = 2/100 s old: not written.
  ASSERT_TRUE(rec.value().refresh(a.view()).ok());
  ASSERT_TRUE(rec.value().refresh(blink.view()).ok());
  for (int i = 0; i < 238; ++i) ASSERT_TRUE(rec.value().refresh(a.view()).ok());
  ASSERT_TRUE(rec.value().finish().ok());
  const ReadGif gif = read_gif(dir / "r.gif");
  ASSERT_EQ(gif.frames.size(), 1u);
  // 1 + 1 + 238 refreshes make 240, two seconds at 120 a second.
  EXPECT_EQ(gif.frames[0].delay, 200);
}

TEST(Gif, NeverReplacesAFileAndStopsCleanlyWhenTheDiskFills) {
  TempDir dir;
  const Colours c;
  write_text(dir / "recording-0001.gif", "keep me");
  Result<GifRecorder> taken = GifRecorder::start(dir / "recording-0001.gif", 96, 1, c.palette());
  ASSERT_FALSE(taken.ok());
  EXPECT_NE(taken.error().find("recording-0001.gif"), std::string::npos) << taken.error();
  EXPECT_EQ(read_text(dir / "recording-0001.gif"), "keep me");

  Result<GifRecorder> missing = GifRecorder::start(dir / "no/dir/r.gif", 96, 1, c.palette());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("no/dir/r.gif"), std::string::npos) << missing.error();

  Status failed;
  {
    DiskFull limit(20000);
    Result<GifRecorder> rec = GifRecorder::start(dir / "big.gif", 128, 4, c.palette());
    ASSERT_TRUE(rec.ok()) << rec.error();
    // The picture changes every third refresh, 2.5/100 s, long enough for each to be written, so
    // the file keeps growing until the limit stops it. The loop ends at the first failure.
    for (int i = 0; i < 400 && failed.ok(); ++i)
      failed = rec.value().refresh(pattern(128, i / 3).view());
    // The error may surface as late as finish, so that is tried when no refresh failed.
    if (failed.ok()) failed = rec.value().finish();
    EXPECT_FALSE(rec.value().active());
    // Once stopped, refresh reports success and does nothing, so a caller that goes on calling it
    // gets the error once.
    EXPECT_TRUE(rec.value().refresh(pattern(128, 0).view()).ok())
        << "a stopped recording takes no more";
  }
  EXPECT_NE(failed.error.find("recording stopped: could not write"), std::string::npos)
      << failed.error;
  EXPECT_FALSE(std::filesystem::exists(dir / "big.gif"));
}
