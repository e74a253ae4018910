// lcd_text.cpp: the LCD's blur levels read from the frame as text, and the blur settled.
// Nothing here reads or writes files, so the browser's build shares it (web/).
#include "script/lcd_text.h"

#include <cstring>

#include "display/display.h"
#include "display/geometry.h"

namespace {

constexpr int SETTLE_REFRESHES_MAX = 256;

}  // namespace

bool lcd_dark(uint8_t level) { return 2 * level < LCD_DARK_LEVEL + LCD_CLEAR; }

LcdLevels lcd_levels() {
  const LcdShape& s = lcd_shape();
  return {video_frame + s.first_pixel(), s.width, SCREEN_W};
}

LcdText lcd_text() {
  const LcdLevels lcd = lcd_levels();
  LcdText rows;
  rows.reserve(LCD_ROWS);
  for (int y = 0; y < LCD_ROWS; ++y) {
    std::string row;
    for (int x = 0; x < lcd.width; ++x) row += lcd_dark(lcd.first[y * lcd.stride + x]) ? '#' : '.';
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
  for (int y = 0; y < LCD_ROWS; ++y)
    std::memset(first + y * SCREEN_W, LCD_CLEAR, static_cast<size_t>(s.width));
  // Each refresh moves a pixel a sixteenth of the way; from clear, a dark pixel comes to rest
  // within about sixty.
  static uint8_t before[LCD_ROWS * SCREEN_W];
  for (int i = 0; i < SETTLE_REFRESHES_MAX; ++i) {
    std::memcpy(before, first, sizeof before);
    DrawScreen();
    if (std::memcmp(before, first, sizeof before) == 0) return;
  }
}
