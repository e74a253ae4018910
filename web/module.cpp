// module.cpp: the page's session of the calculator, behind the exported C functions.
#include "web/module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "display/display.h"
#include "display/geometry.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/state.h"
#include "script/lcd_text.h"
#include "view/help.h"
#include "view/key_queue.h"
#include "view/keypad_layout.h"
#include "view/screen.h"
#include "web/dom_keys.h"

namespace {

KeyQueue keys(SCRIPT_KEYS);
// Counts from the last successful power on. The key queue is stepped with it, and the link
// transfers read it through zk_periods to notice a new power on, so within one session it must
// only grow.
uint64_t periods_run;
// One buffer for both directions: zk_save_image overwrites whatever the page put here for
// zk_load_image. Only the first zk_image_size() bytes count for the model that runs.
uint8_t image[IMAGE_BYTES_MAX];

// The LCD as last handed out: its levels (to see what changed) and their colours.
std::vector<uint8_t> shown_levels;
Picture shown;
bool lcd_fresh;  // a new model: the next update hands out its picture whatever it shows

std::string text;  // what zk_lcd_text and zk_keypad return

// --- JSON ----------------------------------------------------------------------------------------
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // Where char is signed, the bytes of a UTF-8 character such as π (CF 80) are negative and
    // would pass the test below 0x20; as unsigned values they are copied through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string colour(const Rgba& c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
  return quoted(hex);
}

// A JSON object, one field after another; `value` is JSON already.
class Object {
 public:
  // The first field opens the brace and each later one puts a comma before itself, so x 3 then y 4
  // gives {"x":3,"y":4} once done() closes it. The value goes in as it stands: strings must pass
  // through quoted() first.
  Object& add(std::string_view name, const std::string& value) {
    text_ += (text_.empty() ? "{" : ",") + quoted(name) + ":" + value;
    return *this;
  }
  Object& add(std::string_view name, int value) { return add(name, std::to_string(value)); }
  std::string done() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

std::string array(const std::vector<std::string>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
  return text + "]";
}

// By KeyStyle.
constexpr const char* STYLE_NAMES[] = {"top",    "dark",  "light", "operator",
                                       "second", "alpha", "arrow"};

std::string keypad_json(const KeypadLayout& pad) {
  const KeypadColours& c = *pad.colours;
  Object styles;
  // One index serves both arrays, so STYLE_NAMES must keep the order of the colours' style
  // entries; the cast of k.style below relies on the same order.
  for (size_t s = 0; s < std::size(STYLE_NAMES); ++s) {
    styles.add(
        STYLE_NAMES[s],
        Object().add("face", colour(c.style[s].face)).add("text", colour(c.style[s].text)).done());
  }
  std::vector<std::string> keys;
  for (const PadKey& k : pad.keys) {
    std::vector<std::string> codes;
    for (const uint8_t code : pc_keys_of(pad, k)) codes.push_back(std::to_string(code));
    keys.push_back(Object()
                       .add("name", quoted(k.name))
                       .add("label", quoted(k.label))
                       .add("second", quoted(k.second))
                       .add("alpha", quoted(k.alpha))
                       .add("style", quoted(STYLE_NAMES[static_cast<int>(k.style)]))
                       .add("x", k.rect.x)
                       .add("y", k.rect.y)
                       .add("w", k.rect.w)
                       .add("h", k.rect.h)
                       .add("codes", array(codes))
                       .add("pcKeys", quoted(pc_keys_text(pad, k)))
                       .done());
  }
  return Object()
      .add("model", pad.model)
      .add("width", pad.width)
      .add("height", pad.height)
      .add("unitsPerPixel", UNITS_PER_PIXEL)
      .add("labelStrip", LABEL_STRIP)
      .add("body", colour(c.body))
      .add("second", colour(c.second))
      .add("alpha", colour(c.alpha))
      .add("styles", styles.done())
      .add("keys", array(keys))
      .done();
}

}  // namespace

extern "C" {

// --- the calculator ---------------------------------------------------------------------------
int zk_power_on(int model) {
  // A refused model leaves the key queue, the period count and the LCD flag as they were.
  if (!calculator_power_on(model)) return 0;
  // The queue is stepped by the period count, so it is emptied together with the count's return to
  // 0: times kept from the old count could lie far ahead of the new one.
  keys.clear();
  periods_run = 0;
  lcd_fresh = true;
  return static_cast<int>(calculator_rom().size());
}

uint8_t* zk_rom() { return calculator_rom().data(); }
void zk_cold_start() { calculator_cold_start(); }

// --- the RAM image ----------------------------------------------------------------------------
int zk_image_size() { return static_cast<int>(calculator_image_size()); }
uint8_t* zk_image() { return image; }
void zk_save_image() { calculator_save_image(image); }
void zk_load_image() { calculator_load_image(image); }

// --- running ----------------------------------------------------------------------------------
// The desktop's main loop enters at the interrupt step, since a RAM image is taken between a
// period and its interrupt; after a power on, with interrupts off, the step does nothing.
void zk_run(int periods) {
  for (int i = 0; i < periods; ++i) {
    keys.step(periods_run);
    calculator_period();
    ++periods_run;
  }
  // One more step for the count just reached: a release or the end of a tap due now takes effect
  // before the return, not at the next call. With 0 periods this is the only step.
  keys.step(periods_run);
}

double zk_periods() { return static_cast<double>(periods_run); }

// --- keys -------------------------------------------------------------------------------------
int zk_key_code(const char* dom_code) { return dom_key_code(dom_code); }
int zk_presses_key(int code) { return calc_key_of(CALC, code) != nullptr; }
void zk_key(int code, int down) { keys.change(code, down != 0); }

int zk_tap(const char* name) {
  // From the name to the calculator key to a PC key code: the tap goes through the same queue as
  // zk_key.
  const CalcKey* k = find_calc_key(CALC, name);
  if (!k) return -1;
  return static_cast<int>(keys.tap(pc_key_of(CALC, *k)));
}

int zk_taps_done() { return static_cast<int>(keys.taps_done()); }
void zk_release_keys() { keys.clear(); }
const uint8_t* zk_held() { return kb_key; }

// --- the LCD ----------------------------------------------------------------------------------
int zk_lcd_width() { return lcd_shape().width; }

int zk_lcd_update() {
  const LcdLevels lcd = lcd_levels();
  const size_t size = static_cast<size_t>(lcd.width) * LCD_ROWS;
  // The sizes are compared first, because the pixel comparison reads shown_levels as lcd.width by
  // LCD_ROWS: after a change from 96 to 128 columns, the old 6144 bytes would be read as 8192.
  if (!lcd_fresh && shown_levels.size() == size &&
      changed_pixels(shown_levels.data(), lcd.width, lcd.first, lcd.stride, lcd.width, LCD_ROWS)
          .empty())
    return 0;
  lcd_fresh = false;
  shown_levels.resize(size);
  // The rows are packed lcd.width apart here but lie lcd.stride apart in the source, so they are
  // copied one by one.
  for (int y = 0; y < LCD_ROWS; ++y) {
    std::copy_n(lcd.first + y * lcd.stride, lcd.width,
                shown_levels.data() + static_cast<size_t>(y) * lcd.width);
  }
  // A picture of the same width is drawn over in place; another width makes a new one, so a
  // pointer taken earlier from zk_lcd_rgba no longer holds.
  if (shown.width != lcd.width) shown = Picture(lcd.width, LCD_ROWS);
  draw_lcd(shown, 0, 0, lcd, Palette(video_palette, 256), 1);
  return 1;
}

const uint8_t* zk_lcd_rgba() { return reinterpret_cast<const uint8_t*>(shown.pixels.data()); }

uint32_t zk_clear_colour() {
  const Rgba c = to_rgba(video_palette[LCD_CLEAR]);
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

const char* zk_lcd_text() {
  text = joined(lcd_text());
  return text.c_str();
}

const char* zk_keypad() {
  const KeypadLayout* pad = keypad_layout(CALC);
  // Without a layout the text is the JSON word null, which the page can still parse.
  text = pad ? keypad_json(*pad) : "null";
  return text.c_str();
}

}  // extern "C"
