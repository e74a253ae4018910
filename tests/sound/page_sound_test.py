#!/usr/bin/python3
"""page_sound_test.py: the page's speaker in headless Chromium (tests/web/page.py's browser).

A TI-83 ROM of the test's own toggles the link lines at a counted pitch; after a click (the
gesture browsers ask before they play sound) the samples the page posts to its AudioWorklet
are taken on their way and their spectrum is checked. The sound button turns it off, and the
choice is kept across a reload. Run as `page_sound_test.py Sound[.test_name]`.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))

import page  # noqa: E402
from page import PageTest  # noqa: E402

# di / loop: ld a,3 / out (0),a / ld b,255 / djnz $ / xor a / out (0),a / ld b,255 / djnz $ / jr loop
# A period is 7 + 11 + 7 + 13 * 254 + 8 + 4 + 11 + 7 + 13 * 254 + 8 + 12 = 6679 T-states.
TONE_ROM = bytes([0xF3, 0x3E, 0x03, 0xD3, 0x00, 0x06, 0xFF, 0x10, 0xFE,
                  0xAF, 0xD3, 0x00, 0x06, 0xFF, 0x10, 0xFE, 0x18, 0xEF])
TONE_HZ = 6_000_000 / 6679

# Before the gesture: the AudioContext the page makes is kept, and every block of samples it
# posts to the worklet is copied.
TAP = '''
  window.soundBlocks = [];
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) { super(...args); window.soundContext = this; }
  };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (data, ...rest) {
    if (data && data.samples instanceof Float32Array)
      window.soundBlocks.push([data.at, Array.from(data.samples)]);
    return post.call(this, data, ...rest);
  };
'''


class Sound(PageTest):
    def start_tone(self):
        self.site.add('tone.rom', TONE_ROM + bytes(262144 - len(TONE_ROM)))
        self.start('?model=83&rom=tone.rom')
        self.browser.js(TAP)

    def samples(self, seconds):
        """The longest unbroken run of samples posted over the next `seconds`, and the audio
        clock's samples a second of real time (a browser's fake output, under load, runs slow)."""
        self.browser.js('window.soundBlocks = [];')
        rate = self.browser.wait_js(f'''
            const c = window.soundContext, t0 = performance.now(), a0 = c.currentTime;
            await new Promise(r => setTimeout(r, {int(seconds * 1000)}));
            return c.sampleRate * (c.currentTime - a0) / ((performance.now() - t0) / 1000);''')
        runs, expected = [], None
        for at, block in self.browser.js('return window.soundBlocks;'):
            if at != expected:
                runs.append([])
            runs[-1] += block
            expected = at + len(block)
        return np.array(max(runs, key=len, default=[]), dtype=float), rate

    def test_a_click_starts_the_tone_at_its_pitch(self):
        self.start_tone()
        self.assertEqual(self.browser.js('return window.soundContext || null;'), None,
                         'no sound before a gesture')
        self.browser.element('#lcd').click()
        self.browser.until(lambda: self.browser.js('return window.soundBlocks.length > 10;'),
                           'the page posts samples after a click')
        y, rate = self.samples(1.5)
        self.assertGreater(len(y), rate * 0.3, 'a third of a second unbroken at least')
        spectrum = np.abs(np.fft.rfft(y * np.hanning(len(y)), 1 << 20)) ** 2
        freq = np.fft.rfftfreq(1 << 20, 1 / rate)
        spectrum[freq < 50] = 0
        peak = freq[np.argmax(spectrum)]
        self.assertLess(abs(peak / TONE_HZ - 1), 0.01, f'the peak at {peak:.1f} Hz, the tone {TONE_HZ:.1f}')
        odd = np.zeros(len(freq), dtype=bool)
        for k in range(1, int(freq[-1] / TONE_HZ), 2):
            odd |= np.abs(freq - k * TONE_HZ) < 0.01 * TONE_HZ
        self.assertGreater(spectrum[odd].sum() / spectrum.sum(), 0.8, 'the square wave\'s odd harmonics')
        self.assertNoConsoleProblems('sound')

    def test_the_sound_button_turns_it_off_and_is_remembered(self):
        self.start_tone()
        button = self.browser.element('#sound')
        self.assertEqual(button.get_attribute('aria-pressed'), 'true')
        self.browser.element('#lcd').click()
        self.browser.until(lambda: self.browser.js('return window.soundBlocks.length > 0;'),
                           'samples after a click')
        button.click()
        self.assertEqual(button.get_attribute('aria-pressed'), 'false')
        self.assertEqual(len(self.samples(0.5)[0]), 0, 'nothing is posted while the sound is off')
        self.open('?model=83&rom=tone.rom')
        self.browser.ready()
        self.assertEqual(self.browser.element('#sound').get_attribute('aria-pressed'), 'false',
                         'off after a reload')
        self.assertEqual(self.browser.js("return localStorage.getItem('zelkora.sound');"), 'off')


if __name__ == '__main__':
    page.main()
