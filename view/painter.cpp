// painter.cpp: keys, labels, the hover box and the help overlay.
#include "view/painter.h"

#include <algorithm>

#include "view/help.h"

namespace {

constexpr Rgba LIT = rgb(0xFFE890);      // a held key glows in this
constexpr Rgba OUTLINE = rgb(0xFFFFFF);  // a hovered key's edge
constexpr Rgba TIP_FACE = rgb(0xFFFBD8), TIP_INK = rgb(0x202020);
constexpr Rgba BAR = rgb(0x000000);
constexpr Rgba HELP_VEIL = rgb(0x000000), HELP_TEXT = rgb(0xF0F0F0), HELP_KEYS = rgb(0xB8C8D8);
constexpr uint8_t HELP_VEIL_ALPHA = 238;
constexpr Rgba PAUSED_BAND = rgb(0x000000), PAUSED_TEXT = rgb(0xFFE890);
constexpr uint8_t PAUSED_ALPHA = 200;

Rgba mixed(Rgba a, Rgba b, int percent_b) {
  auto m = [&](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>((x * (100 - percent_b) + y * percent_b) / 100);
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

int alpha_pill_margin(int em) { return std::max(1, em / 6); }

int depth(int scale) { return std::max(1, scale / 2); }  // how far a key stands out of the case

enum { LEFT, CENTRE, RIGHT };

}  // namespace

Result<Painter> Painter::open() {
  Result<Font> key = Font::open(FACE_KEY);
  if (!key.ok()) return Failure{key.error()};
  Result<Font> shift = Font::open(FACE_SHIFT);
  if (!shift.ok()) return Failure{shift.error()};
  Result<Font> mono = Font::open(FACE_MONO);
  if (!mono.ok()) return Failure{mono.error()};
  return Painter(std::move(key.value()), std::move(shift.value()), std::move(mono.value()));
}

Painter::Painter(Font key, Font shift, Font mono)
    : key_(std::move(key)), shift_(std::move(shift)), mono_(std::move(mono)) {}

Font& Painter::font(Face f) { return f == KEY ? key_ : f == SHIFT ? shift_ : mono_; }

// --- text ------------------------------------------------------------------------------------
const Mask& Painter::mask(Face f, const std::string& s, int pixels) {
  // Labels come back at the same few sizes; a scale change brings a new set, so an old set
  // is dropped wholesale rather than counted.
  constexpr size_t MAX_MASKS = 4096;
  if (masks_.size() > MAX_MASKS) masks_.clear();
  const std::string key = std::to_string(f) + ':' + std::to_string(pixels) + ':' + s;
  auto it = masks_.find(key);
  if (it == masks_.end()) it = masks_.emplace(key, font(f).render(s, pixels)).first;
  return it->second;
}

template <class Fits>
int Painter::fit(int pixels, Fits fits) {
  for (int px = pixels; px > MIN_TEXT_PIXELS; --px) {
    if (fits(px)) return px;
  }
  return MIN_TEXT_PIXELS;
}

Rect Painter::align(Face f, int pixels, int w, const Rect& box, int where) {
  // DejaVu's capitals stand about 0.73 em high on the baseline.
  const int h = font(f).line_height(pixels);
  const int top = box.y + box.h / 2 - font(f).ascent(pixels) + pixels * 73 / 200;
  const int x = where == LEFT ? box.x : where == RIGHT ? box.right() - w : box.x + (box.w - w) / 2;
  return {x, top, w, h};
}

std::vector<Painter::Label> Painter::place_labels(const KeypadLayout& pad, size_t i, int scale) {
  const PadKey& k = pad.keys[i];
  std::vector<Label> out;
  if (k.style == KeyStyle::Arrow) return out;

  const Rect r = to_pixels(k.rect, scale);
  const Rect face{r.x, r.y, r.w, r.h - depth(scale)};
  const int pad_x = std::max(2, scale);
  const Rect room{face.x + pad_x, face.y, face.w - 2 * pad_x, face.h};
  const std::string label = k.label;
  const int px = fit(key_label_pixels(scale, k.style == KeyStyle::Top),
                     [&](int em) { return font(KEY).width(label, em) <= room.w; });
  out.push_back({label, room, align(KEY, px, font(KEY).width(label, px), room, CENTRE), px});

  const std::string second = k.second, alpha = k.alpha;
  if (second.empty() && alpha.empty()) return out;
  // Both labels stand over the key, 2nd at its left and alpha at its right, as printed on the
  // calculators; one alone is centred. The alpha letter sits on a pill of its colour, so that
  // it reads apart from the 2nd label by its shape too, half an em from it. So that no label
  // runs into the next key's, a label keeps half an em from the middle of the gap beside its
  // key; at the keypad's edges it may use the margin.
  const bool both = !second.empty() && !alpha.empty();
  const Rect over = to_pixels({k.rect.x, k.rect.y - LABEL_STRIP, k.rect.w, LABEL_STRIP}, scale);
  const int half_gap =
      (KEY_GAP * scale / UNITS_PER_PIXEL - 1) / 2;  // the gap as drawn may be a pixel short
  const int edge = std::max(1, scale / 2);
  const int pad_w = pad.width * scale / UNITS_PER_PIXEL;
  // Where the labels of the key on the left end (none when it has no labels in the strip).
  std::optional<int> left_ink;
  for (size_t n = 0; n < pad.keys.size(); ++n) {
    const PadKey& o = pad.keys[n];
    if (o.rect.y != k.rect.y || o.rect.right() + KEY_GAP != k.rect.x || o.style == KeyStyle::Arrow)
      continue;
    const std::vector<Label> theirs = place_labels(pad, n, scale);
    for (size_t m = 1; m < theirs.size(); ++m)
      left_ink = std::max(left_ink.value_or(0), theirs[m].drawn.right());
  }
  auto pill_w = [&](int em) {
    return alpha.empty() ? 0 : font(pill_face(alpha)).width(alpha, em) + 2 * alpha_pill_margin(em);
  };
  auto needed = [&](int em) {
    return font(SHIFT).width(second, em) + pill_w(em) + (both ? em / 2 : 0);
  };
  // The room over the key; labels that do not fit it may reach into the margin at the
  // keypad's right edge, then left as far as an em from the left key's labels (or the margin).
  const bool at_left = k.rect.x<KEY_GAP * 2, at_right = k.rect.right() + KEY_GAP * 2> pad.width;
  auto strip_at = [&](int em) {
    const int inset = std::max(0, (em + 1) / 2 - half_gap);
    int left = over.x + inset, right = over.right() - inset;
    if (right - left < needed(em) && at_right) right = std::min(pad_w - edge, left + needed(em));
    if (right - left < needed(em)) {
      const int limit = at_left ? edge : left_ink ? *left_ink + em : over.x - 2 * half_gap;
      left = std::max(limit, right - needed(em));
    }
    return Rect{left, over.y, right - left, over.h};
  };
  const int spx =
      fit(shift_label_pixels(scale), [&](int em) { return needed(em) <= strip_at(em).w; });
  const Rect strip = strip_at(spx);
  if (!second.empty()) {
    out.push_back({second, strip,
                   align(SHIFT, spx, font(SHIFT).width(second, spx), strip, both ? LEFT : CENTRE),
                   spx});
  }
  if (!alpha.empty()) {
    Rect pill = align(SHIFT, spx, pill_w(spx), strip, both ? RIGHT : CENTRE);
    const int h = std::min(spx * 73 / 100 + 2 * alpha_pill_margin(spx) + 1, strip.h);
    pill.y = strip.y + (strip.h - h + 1) / 2;
    pill.h = h;
    out.push_back({alpha, strip, pill, spx});
  }
  return out;
}

bool Painter::has_glyphs(const KeypadLayout& pad) {
  for (const PadKey& k : pad.keys) {
    if (!key_.has_glyphs(k.label) || !shift_.has_glyphs(k.second) || !shift_.has_glyphs(k.alpha))
      return false;
  }
  return true;
}

// --- keys ------------------------------------------------------------------------------------
void Painter::draw_key(Picture& p, const KeypadLayout& pad, size_t i, int scale, bool held,
                       bool hovered) {
  const PadKey& k = pad.keys[i];
  const KeyColours& c = pad.colours->style[static_cast<int>(k.style)];
  const Rect r = to_pixels(k.rect, scale);
  const int d = depth(scale);
  const int radius = k.style == KeyStyle::Top ? r.h / 3 : std::max(2, scale * 3 / 4);

  // Up, the face stands on its shadow; held, it is pressed down onto it and glows.
  Rect face{r.x, r.y, r.w, r.h - d};
  Rgba colour = c.face;
  if (held) {
    fill_rounded(p, {r.x - d, r.y - d, r.w + 2 * d, r.h + 2 * d}, radius + d, LIT);
    face.y += d;
    colour = mixed(c.face, LIT, 45);
  } else {
    fill_rounded(p, {r.x, r.y + d, r.w, r.h - d}, radius, mixed(c.face, BAR, 55));
  }
  fill_rounded(p, face, radius, colour);
  if (!held)
    fill(p, {face.x + radius, face.y, face.w - 2 * radius, std::max(1, scale / 4)},
         mixed(colour, OUTLINE, 30));
  if (hovered) frame(p, face, std::max(1, scale / 3), OUTLINE);

  if (k.style == KeyStyle::Arrow) {
    const int side = std::min(face.w, face.h) / 2;
    const Rect tri{face.x + (face.w - side) / 2, face.y + (face.h - side) / 2, side, side};
    const Direction dir = k.id.bit == 0   ? Direction::Down
                          : k.id.bit == 1 ? Direction::Left
                          : k.id.bit == 2 ? Direction::Right
                                          : Direction::Up;
    fill_triangle(p, tri, dir, c.text);
    return;
  }

  const std::vector<Label> labels = place_labels(pad, i, scale);
  const int shift = held ? d : 0;
  for (size_t n = 0; n < labels.size(); ++n) {
    const Label& l = labels[n];
    const bool on_key = n == 0;
    if (n > 0 && l.text == k.alpha && l.text != k.second) {  // on its pill, in the case's colour
      fill_rounded(p, l.drawn, std::max(1, l.drawn.h / 3), pad.colours->alpha);
      const Face f = pill_face(l.text);
      const Rect text =
          align(f, l.pixels, l.drawn.w - 2 * alpha_pill_margin(l.pixels), l.drawn, CENTRE);
      blend(p, mask(f, l.text, l.pixels), text.x, text.y, pad.colours->body);
      continue;
    }
    const Rgba ink = on_key ? c.text : pad.colours->second;
    blend(p, mask(on_key ? KEY : SHIFT, l.text, l.pixels), l.drawn.x,
          l.drawn.y + (on_key ? shift : 0), ink);
  }
}

void Painter::draw_tooltip(Picture& p, const KeypadLayout& pad, size_t i, int scale) {
  const std::string text = pc_keys_text(pad, pad.keys[i]);
  if (text.empty()) return;
  const Rect r = to_pixels(pad.keys[i].rect, scale);
  const int px = shift_label_pixels(scale);
  const Mask& m = mask(SHIFT, text, px);
  const int margin = std::max(2, px / 3);
  Rect box{r.x + (r.w - m.width) / 2 - margin, r.bottom() + margin, m.width + 2 * margin,
           m.height + margin};
  if (box.bottom() > p.height) box.y = r.y - box.h - margin;  // the bottom row: above the key
  box.x = std::clamp(box.x, 0, std::max(0, p.width - box.w));
  fill(p, box, TIP_FACE);
  frame(p, box, 1, TIP_INK);
  blend(p, m, box.x + margin, box.y + margin / 2, TIP_INK);
}

const Picture& Painter::keypad_picture(const KeypadLayout& pad, int scale,
                                       const KeypadState& state) {
  if (keypad_pad_ == &pad && keypad_scale_ == scale && keypad_state_ == state) return keypad_;
  keypad_pad_ = &pad;
  keypad_scale_ = scale;
  keypad_state_ = state;
  const Rect all = to_pixels({0, 0, pad.width, pad.height}, scale);
  keypad_ = Picture(all.w, all.h, pad.colours->body);
  for (size_t i = 0; i < pad.keys.size(); ++i) {
    draw_key(keypad_, pad, i, scale, i < MAX_KEYS && state.held[i], state.hovered == i);
  }
  if (state.hovered && *state.hovered < pad.keys.size())
    draw_tooltip(keypad_, pad, *state.hovered, scale);
  return keypad_;
}

// --- help ------------------------------------------------------------------------------------
namespace {

// A heading and the lines under it, flowed top to bottom into columns.
struct Section {
  const HelpLine* heading;
  std::vector<const HelpLine*> lines;
};

std::vector<Section> sections_of(const std::vector<HelpLine>& lines) {
  std::vector<Section> out;
  for (const HelpLine& l : lines) {
    if (l.heading || out.empty()) {
      out.push_back({&l, {}});
    } else {
      out.back().lines.push_back(&l);
    }
  }
  return out;
}

constexpr int MAX_HELP_COLUMNS = 4;

}  // namespace

void Painter::draw_help(Picture& dst, const Rect& area, const KeypadLayout& pad, int scale) {
  tint(dst, area, HELP_VEIL, HELP_VEIL_ALPHA);
  if (help_pad_ != &pad || help_area_ != area || help_scale_ != scale || help_ui_ != ui_) {
    help_pad_ = &pad;
    help_area_ = area;
    help_scale_ = scale;
    help_ui_ = ui_;
    place_help(pad, area, scale);
  }
  for (const Placed& t : help_) blend(dst, mask(MONO, t.text, help_pixels_), t.x, t.y, t.colour);
}

void Painter::place_help(const KeypadLayout& pad, const Rect& area, int scale) {
  const std::vector<HelpLine> lines = help_lines(pad);
  const std::vector<Section> sections = sections_of(lines);
  Font& f = font(MONO);
  const int margin = std::max(4, 2 * scale);

  // Per section at a size: the width of its left column (with the gap after it) and of a
  // whole entry (with the gap to the next column).
  struct Columns {
    int left_w, entry_w, count, rows;
  };
  auto measure = [&](const Section& s, int px, int count) {
    int left = 0, right = 0;
    for (const HelpLine* l : s.lines) {
      left = std::max(left, f.width(l->left, px));
      right = std::max(right, f.width(l->right, px));
    }
    const int rows = static_cast<int>((s.lines.size() + static_cast<size_t>(count) - 1) /
                                      static_cast<size_t>(count));
    return Columns{left + px, left + px + right + 2 * px, count, rows};
  };

  // The largest size at which everything fits, in as few columns as that allows; each section
  // takes a heading line and one blank line after it. Every count of columns per section is
  // tried (there are two sections of up to four columns).
  int px = static_cast<int>(std::max(static_cast<float>(MIN_TEXT_PIXELS) * ui_.display,
                                     3.0f * static_cast<float>(scale)) *
                            ui_.chosen);
  std::vector<Columns> layout;
  for (;; --px) {
    std::vector<int> counts(sections.size(), 1);
    int best_total = 0;
    for (;;) {
      std::vector<Columns> trial;
      int height = 2 * margin, total = 0;
      bool fits = true;
      for (size_t n = 0; n < sections.size(); ++n) {
        trial.push_back(measure(sections[n], px, counts[n]));
        fits = fits && trial.back().count * trial.back().entry_w - 2 * px + 2 * margin <= area.w;
        height += (trial.back().rows + 2) * f.line_height(px);
        total += counts[n];
      }
      if (fits && height <= area.h && (best_total == 0 || total < best_total)) {
        best_total = total;
        layout = trial;
      }
      size_t n = 0;
      while (n < counts.size() && ++counts[n] > MAX_HELP_COLUMNS) counts[n++] = 1;
      if (n == counts.size()) break;
    }
    if (best_total > 0) break;
    if (px == MIN_TEXT_PIXELS) {  // too small a window: the text is cut at its edges
      layout.clear();
      for (const Section& sec : sections) layout.push_back(measure(sec, px, MAX_HELP_COLUMNS / 2));
      break;
    }
  }

  const int lh = f.line_height(px);
  help_pixels_ = px;
  help_.clear();
  auto put = [&](const std::string& s, int x, int y, Rgba c) { help_.push_back({s, x, y, c}); };
  int y = area.y + margin;
  for (size_t n = 0; n < sections.size(); ++n) {
    const Section& s = sections[n];
    const Columns& c = layout[n];
    put(s.heading->left, area.x + margin, y, pad.colours->second);
    y += lh;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      const int x = area.x + margin + static_cast<int>(i) / c.rows * c.entry_w;
      const int row_y = y + static_cast<int>(i) % c.rows * lh;
      put(s.lines[i]->left, x, row_y, HELP_TEXT);
      put(s.lines[i]->right, x + c.left_w, row_y, HELP_KEYS);
    }
    y += (c.rows + 1) * lh;
  }
}

// --- the window ----------------------------------------------------------------------------
void Painter::draw_window(Picture& dst, const WindowLayout& w, const LcdLevels& lcd,
                          Palette palette, const KeypadLayout& pad, const KeypadState& state,
                          bool help, bool paused) {
  draw_glass(dst, w, lcd, palette);
  if (paused) draw_paused(dst, w.lcd, w.scale);
  if (!w.keypad.empty()) copy(dst, keypad_picture(pad, w.scale, state), w.keypad.x, w.keypad.y);
  if (help) draw_help(dst, dst.bounds(), pad, w.scale);
}

void Painter::draw_paused(Picture& dst, const Rect& over, int scale) {
  const std::string text = "paused";
  const int px = std::max(MIN_TEXT_PIXELS, 4 * scale);
  const Mask& m = mask(KEY, text, px);
  const int h = m.height + px / 2;
  const Rect band{over.x, over.y + (over.h - h) / 2, over.w, h};
  tint(dst, band, PAUSED_BAND, PAUSED_ALPHA);
  blend(dst, m, band.x + (band.w - m.width) / 2, band.y + (band.h - m.height) / 2, PAUSED_TEXT);
}
