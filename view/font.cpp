// font.cpp: fontconfig finds the file, SDL2_ttf draws the text.
//
// SDL2_ttf counts TTF_Init and TTF_Quit, so each Font holds one reference to the library.
// Sizes are set on the one open font as needed (TTF_SetFontSize), at 72 dots per inch, where
// a point is a pixel.
#include "view/font.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>

namespace {

// The file fontconfig matches for a name, or an empty string. A configuration of its own,
// destroyed after the look-up, leaves fontconfig's global state alone.
std::string find_font_file(const std::string& name) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      file = reinterpret_cast<const char*>(path);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

constexpr int OPEN_SIZE = 12;

}  // namespace

std::string font_file(const std::string& fontconfig_name) {
  return find_font_file(fontconfig_name);
}

struct Font::Handle {
  TTF_Font* font = nullptr;
  int pixels = OPEN_SIZE;
  ~Handle() {
    if (font) TTF_CloseFont(font);
    TTF_Quit();
  }
};

Result<Font> Font::open(const std::string& fontconfig_name) {
  const std::string missing = "no font \"" + fontconfig_name + "\" for the keypad's labels";
  const std::string file = find_font_file(fontconfig_name);
  if (file.empty()) return Failure{missing + ": install fonts-dejavu-core"};
  if (TTF_Init() != 0) return Failure{missing + ": SDL2_ttf: " + TTF_GetError()};
  auto h = std::make_unique<Handle>();
  h->font = TTF_OpenFont(file.c_str(), OPEN_SIZE);
  if (!h->font) return Failure{"cannot open the font " + file + ": " + TTF_GetError()};
  TTF_SetFontHinting(h->font, TTF_HINTING_LIGHT_SUBPIXEL);
  return Font(std::move(h), file);
}

Font::Font(std::unique_ptr<Handle> h, std::string file)
    : h_(std::move(h)), file_(std::move(file)) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

void Font::size(int pixels) {
  pixels = std::max(pixels, 1);
  if (pixels != h_->pixels && TTF_SetFontSize(h_->font, pixels) == 0) h_->pixels = pixels;
}

int Font::width(std::string_view utf8, int pixels) {
  if (utf8.empty()) return 0;
  size(pixels);
  int w = 0, h = 0;
  const std::string text(utf8);
  return TTF_SizeUTF8(h_->font, text.c_str(), &w, &h) == 0 ? w : 0;
}

int Font::line_height(int pixels) {
  size(pixels);
  return TTF_FontHeight(h_->font);
}

int Font::ascent(int pixels) {
  size(pixels);
  return TTF_FontAscent(h_->font);
}

bool Font::has_glyphs(std::string_view utf8) const {
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
    for (int n = 1; n <= extra && i + static_cast<size_t>(n) < utf8.size(); ++n) {
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + static_cast<size_t>(n)]) & 0x3Fu);
    }
    if (!TTF_GlyphIsProvided32(h_->font, cp)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

Mask Font::render(std::string_view utf8, int pixels) {
  Mask m;
  if (utf8.empty()) return m;
  size(pixels);
  const std::string text(utf8);
  SDL_Surface* s = TTF_RenderUTF8_Blended(h_->font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return m;
  // Blended text comes as 32-bit ARGB: the coverage is the alpha byte.
  SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb) {
    m.width = argb->w;
    m.height = argb->h;
    m.alpha.resize(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
    for (int y = 0; y < m.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
      for (int x = 0; x < m.width; ++x)
        m.alpha[static_cast<size_t>(y * m.width + x)] = static_cast<uint8_t>(row[x] >> 24);
    }
    if (argb != s) SDL_FreeSurface(argb);
  }
  SDL_FreeSurface(s);
  return m;
}
