// speaker.cpp: the PC speaker on the SDL sound output.
//
// The PC drives its speaker cone straight from bit 1 of port 0x61, which the calculator's link
// lines set in mode K: the cone moves at each change of level and settles while the level is
// held. The calculator stamps each change with its own time; the sound callback makes the
// sound from the stamps (sound/renderer.h) a fixed latency behind the calculator, so the tone
// keeps its pitch and its timing whatever the bursts in which the calculator runs.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/speaker.h"
#include "host/system.h"
#include "machine/stamps.h"
#include "sound/renderer.h"

namespace {

constexpr int SAMPLE_RATE = 48000;
// 10 ms: a whole number of milliseconds, which SDL's disk driver waits between two buffers.
constexpr int BUFFER_SAMPLES = 480;
// Behind the calculator's frontier; with the device's buffer about 45 ms in all at 100 %.
constexpr double LATENCY_SECONDS = 0.035;

sound::Renderer renderer;
SDL_AudioDeviceID device;
bool opened, forbidden;
std::atomic<bool> sound_on{true};
std::atomic<int> volume_percent{100};

void apply_volume() {
  const int v = sound_on.load() ? volume_percent.load() : 0;
  // Loudness as the ear hears it: a quarter of the way is about a quarter as loud.
  renderer.set_volume(static_cast<float>(std::pow(v / 100.0, 2.0)));
}

void callback(void*, Uint8* stream, int bytes) {
  renderer.render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)),
                  LineStamps, static_cast<double>(host_now_ns()) * 1e-9);
}

void close_device() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  stamps_on(false);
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
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = BUFFER_SAMPLES;
  want.callback = callback;
  SDL_AudioSpec have;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device) {
    std::fprintf(stderr, "No sound output (%s): the speaker stays silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  renderer.start(have.freq, LATENCY_SECONDS);
  apply_volume();
  stamps_on(true);
  std::atexit(close_device);
  SDL_PauseAudioDevice(device, 0);
}

}  // namespace

void SpeakerCable::speaker(bool high) {
  if (high && !opened && !forbidden) speaker_open();
}

void speaker_forbid() { forbidden = true; }

void speaker_on(bool on) {
  sound_on = on;
  apply_volume();
}

bool speaker_is_on() { return sound_on; }

void speaker_volume(int percent) {
  volume_percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  apply_volume();
}

int speaker_volume_percent() { return volume_percent; }

void speaker_pace(int percent) { renderer.set_pace(percent); }
