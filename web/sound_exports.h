// sound_exports.h: the speaker's sound for the page (web/sound_exports.cpp), beside module.h.
//
// Owns the page's renderer. Offers its start (the stamps on), stop (off), the pace (0 in turbo:
// muted) and the next samples. Calls sound/renderer.h on the calculator's ring.
#pragma once

extern "C" {

void zk_sound_start(int sample_rate);
void zk_sound_stop();
void zk_sound_pace(int percent);
// count samples (at most 8192), from -1 to 1, valid until the next call; now: the page's clock
// (the one its pacing runs on) in seconds.
const float* zk_sound_render(int count, double now);

}  // extern "C"
