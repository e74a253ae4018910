// speaker.h: the link lines of mode K as the PC speaker's sound, on the SDL sound output.
//
// Owns the sound device (opened by the first click, so a calculator that never touches its
// link lines never asks for one), the renderer it plays (sound/renderer.h) and the user's
// choices: sound on or off, the volume, or no sound at all (-nosound).
// Offers SpeakerCable, the LinkCable of mode K, and the choices.
// Calls SDL audio (and ALSA, to keep its library quiet); the calculator stamps the changes of
// the lines itself (machine/stamps.h) once the device is open, and the callback reads them.
#pragma once

#include "machine/link.h"

class SpeakerCable final : public LinkCable {
 public:
  void speaker(bool high) override;
};

// -nosound: the device is never opened and nothing is stamped.
void speaker_forbid();
// Sound on or off (the menu): off mutes without a click; the device stays open.
void speaker_on(bool on);
bool speaker_is_on();
// The volume, 0 to 100 %.
void speaker_volume(int percent);
int speaker_volume_percent();
// The pace the calculator is held to, once a period: the pitch follows the calculator's time;
// 0 (unthrottled) mutes.
void speaker_pace(int percent);
