// lcd_text.cpp: the LCD's blur levels read from the frame, as text and as pictures.
#include "script/lcd_text.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"
#include "window/png_file.h"
#include "window/screen.h"

namespace {

constexpr int DARK_LEVEL = 15;  // where the blur leaves a dark pixel; a clear one rests at LCD_CLEAR
constexpr int SETTLE_REFRESHES_MAX = 256;

bool dark(uint8_t level) { return 2 * level < DARK_LEVEL + LCD_CLEAR; }

LcdLevels frame_levels() {
  const LcdShape& s = lcd_shape();
  return {video_frame + s.first_pixel(), s.width, SCREEN_W};
}

// The brightness a PNG pixel is compared with: half way between the window's greys of the
// darkest light level and the lightest dark one.
int luminance(const Rgba& p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; }

int dark_below() {
  int lightest_dark = DARK_LEVEL, darkest_light = LCD_CLEAR;
  for (int level = DARK_LEVEL; level <= LCD_CLEAR; ++level) {
    if (dark(static_cast<uint8_t>(level))) {
      lightest_dark = level;
    } else if (darkest_light == LCD_CLEAR) {
      darkest_light = level;
    }
  }
  return (luminance(to_rgba(video_palette[lightest_dark])) + luminance(to_rgba(video_palette[darkest_light])) + 1) / 2;
}

std::string model() { return "the TI-" + std::to_string(CALC); }

std::string size_text(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

Result<LcdText> from_png(const std::string& path) {
  Result<Picture> png = load_png(path);
  if (!png.ok()) return Failure{png.error()};
  const Picture& p = png.value();
  const int width = lcd_shape().width;
  const int scale = p.width / width;
  if (scale < 1 || p.width != scale * width || p.height != scale * LCD_ROWS) {
    return Failure{path + " is " + size_text(p.width, p.height) + ": an LCD picture of " + model() + " is " +
                   size_text(width, LCD_ROWS) + " or a whole multiple of it"};
  }
  const int threshold = dark_below();
  LcdText rows;
  rows.reserve(LCD_ROWS);
  for (int y = 0; y < LCD_ROWS; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      row += luminance(p.at(x * scale + scale / 2, y * scale + scale / 2)) < threshold ? '#' : '.';
    }
    rows.emplace_back(row);
  }
  return rows;
}

Result<LcdText> from_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return Failure{"cannot read " + path + ": " + std::strerror(errno)};
  const std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) return Failure{"cannot read " + path + ": " + std::strerror(errno)};

  const int width = lcd_shape().width;
  const std::string expected = "an LCD picture of " + model() + " as lcd prints it: " + std::to_string(LCD_ROWS) +
                               " rows of " + std::to_string(width) + " pixels, # dark and . light";
  LcdText rows;
  rows.reserve(LCD_ROWS);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view row(text.data() + at, end - at);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    at = end + 1;
    const int number = static_cast<int>(rows.size()) + 1;
    if (row.find_first_not_of("#.") != std::string::npos) {
      return Failure{path + " is not " + expected + " (row " + std::to_string(number) + " holds other characters)"};
    }
    if (static_cast<int>(row.size()) != width) {
      return Failure{path + " is not " + expected + " (row " + std::to_string(number) + " has " +
                     std::to_string(row.size()) + ")"};
    }
    rows.emplace_back(row);
  }
  if (static_cast<int>(rows.size()) != LCD_ROWS) {
    return Failure{path + " is not " + expected + " (it has " + std::to_string(rows.size()) + " rows)"};
  }
  return rows;
}

}  // namespace

LcdText lcd_text() {
  const LcdLevels lcd = frame_levels();
  LcdText rows;
  rows.reserve(LCD_ROWS);
  for (int y = 0; y < LCD_ROWS; ++y) {
    std::string row;
    for (int x = 0; x < lcd.width; ++x) row += dark(lcd.first[y * lcd.stride + x]) ? '#' : '.';
    rows.emplace_back(row);
  }
  return rows;
}

std::string joined(const LcdText& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + '\n';
  return text;
}

void settle_lcd() {
  const LcdShape& s = lcd_shape();
  uint8_t* first = video_frame + s.first_pixel();
  for (int y = 0; y < LCD_ROWS; ++y) std::memset(first + y * SCREEN_W, LCD_CLEAR, static_cast<size_t>(s.width));
  // Each refresh moves a pixel a sixteenth of the way; from clear, a dark pixel comes to rest
  // within about sixty.
  static uint8_t before[LCD_ROWS * SCREEN_W];
  for (int i = 0; i < SETTLE_REFRESHES_MAX; ++i) {
    std::memcpy(before, first, sizeof before);
    DrawScreen();
    if (std::memcmp(before, first, sizeof before) == 0) return;
  }
}

Picture lcd_screen_picture() {
  return lcd_picture(frame_levels(), Palette(video_palette, 256), 1);
}

Result<LcdText> read_lcd_picture(const std::string& path) {
  return is_png_name(path) ? from_png(path) : from_text(path);
}

bool is_png_name(std::string_view name) {
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".png";
}
