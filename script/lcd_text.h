// lcd_text.h: the calculator's LCD as the window shows it, as text and as pictures in files.
//
// Offers lcd_text (the LCD now, a row of '#' dark and '.' light pixels per pixel row, by
// lcd_dark), settle_lcd (every pixel at the grey its display memory has long shown),
// lcd_screen_picture (the LCD at its own size in the window's greys, what a PNG screenshot
// holds), and read_lcd_picture (such a picture back from a PNG, or from text as lcd_text
// prints it) with parse_lcd_picture (the same from bytes).
// Calls the display's frame and palette (display/display.h), the PNG adapter and the file
// rules (host/files.h); lcd_text,
// joined and settle_lcd (lcd_text.cpp) call the display alone, and the browser's build has them.
//
// The window shows each LCD pixel as a blur level from 15 (dark) to 128 (clear); a level
// nearer the dark end than the clear one is a dark pixel here. A PNG pixel is dark when it is
// darker than the window's grey half way between the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/picture.h"
#include "view/result.h"
#include "view/screen.h"

// Where the blur leaves a dark pixel; a clear one rests at LCD_CLEAR (display/geometry.h).
constexpr int LCD_DARK_LEVEL = 15;

using LcdText = std::vector<std::string>;  // 64 rows of 96 (TI-82/83) or 128 (TI-85/86)

// A blur level nearer the dark end than the clear one.
bool lcd_dark(uint8_t level);
// The LCD's area of the screen frame.
LcdLevels lcd_levels();

LcdText lcd_text();
std::string joined(const LcdText& rows);  // each row ended with a line feed

// Puts every LCD pixel of the frame at its resting level for the display memory as it is,
// as if the picture had stood for a long time. A scripted run starts from it, and so does a
// recording in the window, so that the blur (which no RAM image holds) is the same in both.
void settle_lcd();

Picture lcd_screen_picture();

// The picture in `path`: a PNG when the name ends in .png (at the LCD's size or a whole
// multiple of it, up to the window's largest scale), else text. A message when the file
// cannot be read (it must be a regular file, of at most MAX_LCD_PICTURE_BYTES) or holds no
// LCD picture of the model's size.
Result<LcdText> read_lcd_picture(const std::string& path);
// The same from the file's bytes; `name` for messages, `png` for a PNG.
Result<LcdText> parse_lcd_picture(std::string_view bytes, const std::string& name, bool png);

constexpr size_t MAX_LCD_PICTURE_BYTES = 32 << 20;  // a 16x PNG of the TI-85 stored raw is 8 MB

// Whether a file name ends in .png, in any case.
bool is_png_name(std::string_view name);
