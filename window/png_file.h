// png_file.h: pictures written as PNG files, and the numbered names they are written under.
//
// The one adapter to libpng (its simplified API). Offers write_png (a picture as an 8-bit RGB
// PNG, to a file that does not exist yet), load_png (any PNG file as a picture), next_number and numbered_name (snapshot-0001.png,
// recording-0001.gif: one past the highest number in the directory) and write_lcd_pngs (the
// LCD at 1x and at the window's scale, the pair Print Screen writes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/picture.h"
#include "window/result.h"
#include "window/screen.h"

// Never replaces a file: an existing one is an error, as is any failed step, after which no
// part of the file is left behind.
Status write_png(const std::string& path, const Picture& picture);

// Any PNG (grey, palette, with or without alpha, 16-bit) as 8-bit RGBA; a message naming the
// file when it cannot be read or is no PNG.
Result<Picture> load_png(const std::string& path);

// One past the highest NNNN of the files "<stem>-NNNN..." in `dir` (1 when there are none);
// a message when the directory cannot be read.
Result<int> next_number(const std::string& dir, std::string_view stem);
// "<dir>/<stem>-0001<suffix>" for n = 1; more digits past 9999.
std::string numbered_name(const std::string& dir, std::string_view stem, int n, std::string_view suffix);

// snapshot-NNNN.png (the LCD at 1x) and, at a scale above 1, snapshot-NNNN-<scale>x.png, in
// `dir`; the names written, in that order.
Result<std::vector<std::string>> write_lcd_pngs(const std::string& dir, const LcdLevels& lcd, Palette palette,
                                                int scale);
