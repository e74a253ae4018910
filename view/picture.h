// picture.h: an RGBA picture in memory, and the few drawing steps the window's parts need.
//
// Owns nothing global. Offers Picture (rows of Rgba, top row first, no padding, the layout of
// SDL's RGBA32 textures and of libpng's RGBA rows), Rect, and fill, frame, blend and copy.
// Everything is clipped to the picture, so a caller may draw partly or wholly outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba {
  uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
static_assert(sizeof(Rgba) == 4);

constexpr Rgba rgb(uint32_t hex) {
  return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
          static_cast<uint8_t>(hex), 255};
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;

  constexpr bool contains(int px, int py) const {
    return px >= x && px < x + w && py >= y && py < y + h;
  }
  constexpr bool empty() const { return w <= 0 || h <= 0; }
  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }
  constexpr bool overlaps(const Rect& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  constexpr Rect inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A coverage mask: 0 leaves the picture as it is, 255 paints the colour fully (text).
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;

  Picture() = default;
  Picture(int w, int h, Rgba fill = {0, 0, 0, 255})
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  Rgba& at(int x, int y) {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  const Rgba& at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  Rect bounds() const { return {0, 0, width, height}; }
};

void fill(Picture& p, const Rect& r, Rgba c);
// A rectangle with its corners cut round by `radius` pixels.
void fill_rounded(Picture& p, const Rect& r, int radius, Rgba c);
// A line `thickness` pixels wide just inside the rectangle's edge.
void frame(Picture& p, const Rect& r, int thickness, Rgba c);
// Mixes `c` into the rectangle by `alpha` of 255 (a veil over the window, a lit key).
void tint(Picture& p, const Rect& r, Rgba c, uint8_t alpha);
// Paints `c` through the mask with its top left corner at (x, y).
void blend(Picture& p, const Mask& m, int x, int y, Rgba c);
// A solid triangle pointing up, down, left or right, filling the rectangle (arrow keys).
enum class Direction { Up, Down, Left, Right };
void fill_triangle(Picture& p, const Rect& r, Direction d, Rgba c);
// Copies `src` with its top left corner at (x, y).
void copy(Picture& dst, const Picture& src, int x, int y);
