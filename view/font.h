// font.h: TrueType text for the keypad's labels and the help overlay.
//
// The one adapter to SDL2_ttf and fontconfig: a Font is a font file found by its fontconfig
// name (the DejaVu families of fonts-dejavu-core), opened once and drawn at any pixel size
// as a coverage mask that the caller paints in a colour. Needs no SDL window or video
// subsystem, so it works headless.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "view/picture.h"
#include "view/result.h"

// The fontconfig names of the faces the window draws with.
inline constexpr const char* FACE_KEY = "DejaVu Sans Condensed:bold";  // the labels on the keys
inline constexpr const char* FACE_SHIFT = "DejaVu Sans Condensed";     // 2nd and alpha labels
inline constexpr const char* FACE_MONO = "DejaVu Sans Mono";           // the help overlay
inline constexpr const char* FACE_MENU = "DejaVu Sans";                // menus and dialogs

// The file fontconfig picks for the name (for a library that loads fonts itself); empty when
// there is none.
std::string font_file(const std::string& fontconfig_name);

class Font {
 public:
  // The font fontconfig picks for the name; a message naming the package to install when
  // there is none or it cannot be opened.
  static Result<Font> open(const std::string& fontconfig_name);

  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  // The text as drawn at `pixels` to the em: as wide as its advance and as high as the
  // font's line (ascent and descent), the baseline `ascent(pixels)` rows from the top.
  // Empty text gives an empty mask.
  Mask render(std::string_view utf8, int pixels);
  int width(std::string_view utf8, int pixels);
  int line_height(int pixels);
  int ascent(int pixels);
  // Whether the font has a glyph for every character (else a box would be drawn).
  bool has_glyphs(std::string_view utf8) const;
  const std::string& file() const { return file_; }

 private:
  struct Handle;
  Font(std::unique_ptr<Handle> h, std::string file);
  void size(int pixels);

  std::unique_ptr<Handle> h_;
  std::string file_;
};
