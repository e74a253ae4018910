// png_file.h: pictures written as PNG files, and the numbered names they are written under.
//
// The one adapter to libpng (its simplified API). Offers encode_png (a picture as the bytes of
// an 8-bit RGB PNG), write_png (such a PNG, to a file that does not exist yet), decode_png
// (any PNG's bytes as a picture), next_number and numbered_name (snapshot-0001.png,
// recording-0001.gif: one past the highest number in the directory) and write_lcd_pngs (the
// LCD at 1x and at the window's scale, the pair Print Screen writes).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/picture.h"
#include "view/result.h"
#include "view/screen.h"

// The bytes of the PNG file; `name` is the file's, for the message when it fails.
Result<std::vector<uint8_t>> encode_png(const Picture& picture, const std::string& name);

// Never replaces a file: an existing one is an error, as is any failed step, after which no
// part of the file is left behind.
Status write_png(const std::string& path, const Picture& picture);

// Says whether a picture of width x height may be read; the reason when it may not.
using PngSizeCheck = std::function<std::optional<std::string>(int width, int height)>;

// Any PNG (grey, palette, with or without alpha, 16-bit) from the bytes of its file as 8-bit
// RGBA; a message naming the file (`name`) when it is no PNG. `fits` sees the picture's size
// before memory is taken for its pixels, and may refuse it.
Result<Picture> decode_png(std::string_view bytes, const std::string& name,
                           const PngSizeCheck& fits = {});

// One past the highest NNNN of the files "<stem>-NNNN..." in `dir` (1 when there are none);
// a message when the directory cannot be read, or when the highest is the largest number
// there is (the next could not be written).
Result<int> next_number(const std::string& dir, std::string_view stem);
// "<dir>/<stem>-0001<suffix>" for n = 1; more digits past 9999.
std::string numbered_name(const std::string& dir, std::string_view stem, int n,
                          std::string_view suffix);

// snapshot-NNNN.png (the LCD at 1x) and, at a scale above 1, snapshot-NNNN-<scale>x.png, in
// `dir`; the names written, in that order.
Result<std::vector<std::string>> write_lcd_pngs(const std::string& dir, const LcdLevels& lcd,
                                                Palette palette, int scale);
