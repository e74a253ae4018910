// lcd_picture.cpp: the LCD as a picture of the window's greys, and LCD pictures read back from
// PNG and text files.
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "display/display.h"
#include "display/geometry.h"
#include "host/files.h"
#include "host/window.h"
#include "machine/hardware.h"
#include "script/lcd_text.h"
#include "view/png_file.h"
#include "view/screen.h"

namespace {

// The brightness a PNG pixel is compared with: half way between the window's greys of the
// darkest light level and the lightest dark one.
int luminance(const Rgba& p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; }

// With levels from 15 to 128, lcd_dark turns between 71 and 72, so the threshold lies between
// those two greys. Rounding the half up matters when their brightnesses are neighbours: for 100
// and 101 the result is 101, so 100 still tests as dark and 101 as light, while plain division
// would give 100 and lose the dark one.
int dark_below() {
  int lightest_dark = LCD_DARK_LEVEL, darkest_light = LCD_CLEAR;
  for (int level = LCD_DARK_LEVEL; level <= LCD_CLEAR; ++level) {
    if (lcd_dark(static_cast<uint8_t>(level))) {
      lightest_dark = level;
    } else if (darkest_light == LCD_CLEAR) {
      // Taken once, at the first light level: LCD_CLEAR here means that none has been found yet.
      darkest_light = level;
    }
  }
  return (luminance(to_rgba(video_palette[lightest_dark])) +
          luminance(to_rgba(video_palette[darkest_light])) + 1) /
         2;
}

std::string model() { return "the TI-" + std::to_string(CALC); }

std::string size_text(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

Result<LcdText> from_png(std::string_view bytes, const std::string& path) {
  const int width = lcd_shape().width;
  // The size is checked before the pixels take memory: a few bytes of PNG may declare
  // billions of them.
  const auto lcd_sized = [&](int w, int h) -> std::optional<std::string> {
    // The division rounds down, so the products below must give the size back: with 96 columns,
    // 192 x 128 is scale 2, while a width of 200 also divides to 2 but is refused, as 192 is not
    // 200. A width smaller than the LCD's gives scale 0 and is refused too.
    const int scale = w / width;
    if (scale >= 1 && scale <= MAX_WINDOW_SCALE && w == scale * width && h == scale * LCD_ROWS)
      return std::nullopt;
    return path + " is " + size_text(w, h) + ": an LCD picture of " + model() + " is " +
           size_text(width, LCD_ROWS) + " or a whole multiple of it, up to " +
           std::to_string(MAX_WINDOW_SCALE) + " times (" +
           size_text(MAX_WINDOW_SCALE * width, MAX_WINDOW_SCALE * LCD_ROWS) + ")";
  };
  Result<Picture> png = decode_png(bytes, path, lcd_sized);
  if (!png.ok()) return Failure{png.error()};
  const Picture& p = png.value();
  const int scale = p.width / width;
  const int threshold = dark_below();
  LcdText rows;
  rows.reserve(LCD_ROWS);
  for (int y = 0; y < LCD_ROWS; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      // One pixel near the middle of each block decides for the whole block: at scale 4, LCD
      // column 5 covers picture columns 20 to 23 and column 22 is sampled. At scale 1 the offset
      // is 0.
      row += luminance(p.at(x * scale + scale / 2, y * scale + scale / 2)) < threshold ? '#' : '.';
    }
    rows.emplace_back(row);
  }
  return rows;
}

Result<LcdText> from_text(std::string_view text, const std::string& path) {
  const int width = lcd_shape().width;
  const std::string expected = "an LCD picture of " + model() +
                               " as lcd prints it: " + std::to_string(LCD_ROWS) + " rows of " +
                               std::to_string(width) + " pixels, # dark and . light";
  LcdText rows;
  rows.reserve(LCD_ROWS);
  size_t at = 0;
  // A line feed at the end of the text adds no row, and a last line without one still counts. A
  // blank line is a row of 0 pixels and fails the width test.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(at, end - at);
    // Without this, the CR of a CR LF line end would be reported as another character.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    at = end + 1;
    const int number = static_cast<int>(rows.size()) + 1;
    if (row.find_first_not_of("#.") != std::string_view::npos) {
      return Failure{path + " is not " + expected + " (row " + std::to_string(number) +
                     " holds other characters)"};
    }
    if (static_cast<int>(row.size()) != width) {
      return Failure{path + " is not " + expected + " (row " + std::to_string(number) + " has " +
                     std::to_string(row.size()) + ")"};
    }
    rows.emplace_back(row);
  }
  // Also catches empty text, which never enters the loop, and text with too many rows.
  if (static_cast<int>(rows.size()) != LCD_ROWS) {
    return Failure{path + " is not " + expected + " (it has " + std::to_string(rows.size()) +
                   " rows)"};
  }
  return rows;
}

}  // namespace

Picture lcd_screen_picture() { return lcd_picture(lcd_levels(), Palette(video_palette, 256), 1); }
Result<LcdText> read_lcd_picture(const std::string& path) {
  std::string bytes;
  if (const std::optional<FileFault> fault =
          host_read_whole(path.c_str(), MAX_LCD_PICTURE_BYTES, "an LCD picture", &bytes))
    return Failure{"cannot read " + path + ": " + fault->reason};
  // The name alone picks the format; the bytes are not examined to choose it.
  return parse_lcd_picture(bytes, path, is_png_name(path));
}

Result<LcdText> parse_lcd_picture(std::string_view bytes, const std::string& name, bool png) {
  return png ? from_png(bytes, name) : from_text(bytes, name);
}

bool is_png_name(std::string_view name) {
  // On a shorter name the unsigned subtraction below would wrap and substr would throw.
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
  // hence the cast.
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".png";
}
