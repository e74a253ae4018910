// speaker.cpp: the PC speaker as a click on the SDL sound output.
//
// The PC drives its speaker cone straight from bit 1 of port 0x61, which the calculator's
// link lines set in mode K: the cone moves at each change of level and settles while the level is held, so what one hears is a click per
// change. The emulator changes the level far faster and far more irregularly than the sound
// output takes samples, so the changes are counted as they happen and each buffer spreads
// the changes since the previous one evenly over its length, ending at the present level.
// A DC-blocking filter turns the square level into the cone's clicks.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "host/speaker.h"

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr int BUFFER_SAMPLES = 512;  // about 12 ms
constexpr float AMPLITUDE = 6000.0f;
constexpr float SETTLE = 0.995f;  // the cone settles in a few milliseconds

// Written on the CPU's thread, read by the sound callback.
std::atomic<bool> level;
std::atomic<unsigned> changes;

// The callback's own state.
bool rendered_level;
float last_in = -AMPLITUDE, last_out;

SDL_AudioDeviceID device;
bool opened;

void callback(void*, Uint8* stream, int bytes) {
  speaker_render(reinterpret_cast<int16_t*>(stream), bytes / static_cast<int>(sizeof(int16_t)));
}

void close_device() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The ALSA library prints its own lines to stderr while SDL looks for a sound device; where
// there is none, the one line below says so instead.
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

void speaker_open() {
  opened = true;
  snd_lib_error_set_handler(alsa_quiet);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "No sound output (%s): the speaker stays silent\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BUFFER_SAMPLES;
  want.callback = callback;
  SDL_AudioSpec have;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    std::fprintf(stderr, "No sound output (%s): the speaker stays silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  std::atexit(close_device);
  SDL_PauseAudioDevice(device, 0);
}

}  // namespace

void SpeakerCable::speaker(bool high) {
  if (high && !opened) speaker_open();
  speaker_set(high);
}

void speaker_set(bool high) {
  if (level.load(std::memory_order_relaxed) == high) return;
  level.store(high, std::memory_order_relaxed);
  changes.fetch_add(1, std::memory_order_relaxed);
}

void speaker_render(int16_t* out, int count) {
  if (count <= 0) return;
  const bool to = level.load(std::memory_order_relaxed);
  unsigned n = changes.exchange(0, std::memory_order_relaxed);
  // A change that lands between the two loads shows in the level but not yet in the count
  // (or the other way round): the count must take the level from where it was to where it is.
  if ((n & 1) != static_cast<unsigned>(rendered_level != to)) n++;
  // Two samples at least for each level shown; fewer changes of the same parity otherwise.
  const unsigned most = count >= 2 ? static_cast<unsigned>(count) / 2 : 1;
  if (n > most) n = most - ((most ^ n) & 1);
  bool at = rendered_level;
  unsigned done = 0;
  for (int i = 0; i < count; i++) {
    // Change j (1..n) falls on sample j * count / (n + 1).
    while (done < n && static_cast<unsigned long>(i) * (n + 1) >=
                           static_cast<unsigned long>(done + 1) * static_cast<unsigned>(count)) {
      at = !at;
      done++;
    }
    const float in = at ? AMPLITUDE : -AMPLITUDE;
    last_out = in - last_in + SETTLE * last_out;
    last_in = in;
    out[i] = static_cast<int16_t>(last_out);
  }
  // Whatever the buffer could not show, it ends at the present level.
  if (at != to) last_in = to ? AMPLITUDE : -AMPLITUDE;
  rendered_level = to;
}
