// lcd_picture.cpp: the LCD as a picture of the window's greys, and LCD pictures read back from
// PNG and text files.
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
#include "script/lcd_text.h"
#include "window/png_file.h"
#include "window/screen.h"

namespace {

// The brightness a PNG pixel is compared with: half way between the window's greys of the
// darkest light level and the lightest dark one.
int luminance(const Rgba& p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; }

int dark_below() {
  int lightest_dark = LCD_DARK_LEVEL, darkest_light = LCD_CLEAR;
  for (int level = LCD_DARK_LEVEL; level <= LCD_CLEAR; ++level) {
    if (lcd_dark(static_cast<uint8_t>(level))) {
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

Picture lcd_screen_picture() {
  return lcd_picture(lcd_levels(), Palette(video_palette, 256), 1);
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
