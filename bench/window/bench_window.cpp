// bench_window: the host CPU that drawing the window's picture takes, headless.
//
// Frame: the whole window at the default 4x with the keypad, the LCD changed and the keypad
// as before (what a blinking cursor costs). Key: the same with a key pressed or released, so
// the keypad is drawn again. Help: the window with the help overlay. Each is reported as
// milliseconds per picture and as the share of one core at 60 pictures a second, the most a
// window shows; an idle calculator whose LCD does not change needs none of them.
//
//   bench_window [pictures (default 300)]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/clock.h"
#include "view/painter.h"

namespace {

constexpr double PICTURES_PER_SECOND = 60;

}  // namespace

int main(int argc, char** argv) {
  const int pictures = argc > 1 ? std::atoi(argv[1]) : 300;
  if (pictures < 1) {
    std::fprintf(stderr, "usage: bench_window [pictures]\n");
    return 2;
  }
  Result<Painter> opened = Painter::open();
  if (!opened.ok()) {
    std::fprintf(stderr, "bench_window: %s\n", opened.error().c_str());
    return 1;
  }
  Painter& painter = opened.value();
  PaletteEntry palette[256]{};
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(i * 48 / 255), static_cast<uint8_t>(i * 48 / 255),
                  static_cast<uint8_t>(i * 48 / 255)};

  std::printf("bench_window: the window's picture at 4x with the keypad, headless\n");
  std::printf("%-6s %-6s %12s %14s\n", "model", "change", "ms/picture", "% core at 60/s");
  for (int model : {83, 86}) {
    const KeypadLayout& pad = *keypad_layout(model);
    std::vector<uint8_t> levels(static_cast<size_t>(pad.lcd_width) * 64, 128);
    const LcdLevels lcd{levels.data(), pad.lcd_width, pad.lcd_width};
    const WindowLayout w = layout_window(pad.lcd_width, true, face_size(pad.lcd_width, true, 4));
    Picture out;
    painter.draw_window(out, w, lcd, Palette(palette, 256), pad, {},
                        false);  // fonts and caches warm

    struct Case {
      const char* name;
      bool key, help;
    };
    for (const Case& c :
         {Case{"frame", false, false}, Case{"key", true, false}, Case{"help", false, true}}) {
      KeypadState state;
      const double t0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
      for (int i = 0; i < pictures; ++i) {
        levels[static_cast<size_t>(i % levels.size())] ^= 0x70;  // a pixel blinks
        if (c.key)
          state.held[static_cast<size_t>(i) % pad.keys.size()] =
              !state.held[static_cast<size_t>(i) % pad.keys.size()];
        painter.draw_window(out, w, lcd, Palette(palette, 256), pad, state, c.help);
      }
      const double ms = (clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - t0) * 1000 / pictures;
      std::printf("TI-%-3d %-6s %12.3f %14.1f\n", model, c.name, ms, ms * PICTURES_PER_SECOND / 10);
    }
  }
  return 0;
}
