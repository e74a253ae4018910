// picture.cpp: filling, blending and copying, clipped to the picture.
#include "view/picture.h"

#include <algorithm>
#include <cmath>

namespace {

// A rectangle wholly outside comes back with zero width or height, never negative, so loops over
// the result do nothing.
Rect clip(const Picture& p, const Rect& r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.right(), p.width), y1 = std::min(r.bottom(), p.height);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

uint8_t mix(uint8_t under, uint8_t over, unsigned alpha) {
  // Adding 127 before dividing rounds to the nearest value: 100 under 200 at alpha 128 is 38427 /
  // 255, giving 150. Alpha 0 returns `under` exactly and 255 returns `over`.
  return static_cast<uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

// The picture's own alpha stays as it was; `over.a` is ignored, and strength comes only from
// `alpha`.
void mix_into(Rgba& under, Rgba over, unsigned alpha) {
  under.r = mix(under.r, over.r, alpha);
  under.g = mix(under.g, over.g, alpha);
  under.b = mix(under.b, over.b, alpha);
}

}  // namespace

void fill(Picture& p, const Rect& r, Rgba c) {
  const Rect k = clip(p, r);
  for (int y = k.y; y < k.bottom(); ++y) std::fill_n(&p.at(k.x, y), k.w, c);
}

void fill_rounded(Picture& p, const Rect& r, int radius, Rgba c) {
  // Half the shorter side is the limit, so the cuts from opposite corners cannot cross.
  radius = std::clamp(radius, 0, std::min(r.w, r.h) / 2);
  for (int row = 0; row < r.h; ++row) {
    // Rows within `radius` of the top or bottom are cut where the corner's circle runs.
    const int edge = std::min(row, r.h - 1 - row);
    int cut = 0;
    if (edge < radius) {
      // Measured from the circle's centre line to the middle of the row. With radius 4, rows 0 to
      // 3 have dy 3.5, 2.5, 1.5 and 0.5, and are cut by 2, 1, 0 and 0 pixels.
      const double dy = radius - edge - 0.5;
      cut = radius -
            static_cast<int>(std::lround(std::sqrt(std::max(0.0, radius * radius - dy * dy))));
    }
    fill(p, {r.x + cut, r.y + row, r.w - 2 * cut, 1}, c);
  }
}

void frame(Picture& p, const Rect& r, int thickness, Rgba c) {
  fill(p, {r.x, r.y, r.w, thickness}, c);
  fill(p, {r.x, r.bottom() - thickness, r.w, thickness}, c);
  fill(p, {r.x, r.y + thickness, thickness, r.h - 2 * thickness}, c);
  fill(p, {r.right() - thickness, r.y + thickness, thickness, r.h - 2 * thickness}, c);
}

void tint(Picture& p, const Rect& r, Rgba c, uint8_t alpha) {
  const Rect k = clip(p, r);
  for (int y = k.y; y < k.bottom(); ++y) {
    for (int x = k.x; x < k.right(); ++x) mix_into(p.at(x, y), c, alpha);
  }
}

void blend(Picture& p, const Mask& m, int x, int y, Rgba c) {
  const Rect k = clip(p, {x, y, m.width, m.height});
  for (int py = k.y; py < k.bottom(); ++py) {
    // Offsets are taken from the unclipped x and y, so a mask hanging off the left or top edge
    // loses those pixels instead of shifting.
    const uint8_t* a = &m.alpha[static_cast<size_t>(py - y) * static_cast<size_t>(m.width)];
    for (int px = k.x; px < k.right(); ++px) {
      if (a[px - x]) mix_into(p.at(px, py), c, a[px - x]);
    }
  }
}

void fill_triangle(Picture& p, const Rect& r, Direction d, Rgba c) {
  // Rows (or columns) narrow linearly from the base to the tip.
  const bool vertical = d == Direction::Up || d == Direction::Down;
  const int length = vertical ? r.h : r.w;
  const int base = vertical ? r.w : r.h;
  for (int i = 0; i < length; ++i) {
    const int from_tip = (d == Direction::Up || d == Direction::Left) ? i : length - 1 - i;
    // The width at the middle of the step, in whole pixels: base 8 and length 4 give 1, 3, 5, 7
    // from the tip.
    const int span = base * (2 * from_tip + 1) / (2 * length);
    const int start = (base - span) / 2;
    if (vertical) {
      fill(p, {r.x + start, r.y + i, span, 1}, c);
    } else {
      fill(p, {r.x + i, r.y + start, 1, span}, c);
    }
  }
}

void copy(Picture& dst, const Picture& src, int x, int y) {
  const Rect k = clip(dst, {x, y, src.width, src.height});
  // Pixels are replaced, alpha included, with no blending.
  for (int py = k.y; py < k.bottom(); ++py)
    std::copy_n(&src.at(k.x - x, py - y), k.w, &dst.at(k.x, py));
}
