// speaker.h: the link lines of mode K as clicks of the PC speaker, on the SDL sound output.
//
// Owns the sound device (opened by the first click, so a calculator that never touches its
// link lines never asks for one) and the level of the cone.
// Offers SpeakerCable, the LinkCable of mode K, and speaker_render, the sound callback's work.
// Calls SDL audio (and ALSA, to keep its library quiet).
#pragma once

#include <cstdint>

#include "machine/link.h"

class SpeakerCable final : public LinkCable {
 public:
  void speaker(bool high) override;
};

// The level of the cone; each change of level is a click.
void speaker_set(bool high);
// Renders the clicks since the last call into count mono samples (tests call it directly).
void speaker_render(int16_t* out, int count);
