#!/usr/bin/env python3
"""tone_test.py: the counted tones of tones.asm as recorded by SDL's disk driver, checked.

    tone_test.py RECORDING.raw [SAMPLE_RATE]

The recording is mono float32 at the rate asked of SDL (48000). The disk driver's clock is
not the wall clock (it sleeps a whole number of milliseconds between buffers), so times are
measured against the recording's own samples: every step of the level is found in the
recording and the steps are fitted to the program's own times, which gives the samples per
second of the program's time (the scale) and the latency of its first step (the offset).
Each tone is then checked: its FFT peak within 1 % of the note, its period's jitter, the share
of its energy in the fundamental and the odd harmonics, no silent run inside it, and its onset
where the program put it. Prints one line per check; exit status 1 if one failed.
"""
import sys

import numpy as np

T_HZ = 6_000_000  # T-states a second at 100 %

# tones.asm: (note, T-states per half period, half periods); None is silence, 0 the click that
# opens the sound device (its steps are fitted, not checked as a tone).
PROGRAM = [(0, 6827, 2), (None, 6827, 880), (440, 6827, 880), (660, 4539, 1320), (None, 6827, 440),
           (880, 3421, 1760)]

failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures += 1


def program_steps():
    """The program's steps: (time in seconds, tone index), and each tone's (start, end)."""
    steps, spans, t = [], [], 0
    for i, (note, half, count) in enumerate(PROGRAM):
        spans.append((t / T_HZ, (t + half * count) / T_HZ))
        if note is not None:
            steps += [((t + k * half) / T_HZ, i) for k in range(count)]
        t += half * count
    return steps, spans


def recorded_steps(y):
    """Sample positions of the level's steps: the peaks of the slope, to a fraction of a sample."""
    d = np.diff(y)
    mag = np.abs(d)
    threshold = 0.25 * mag.max()
    peaks = np.flatnonzero((mag[1:-1] > threshold) & (mag[1:-1] >= mag[:-2]) & (mag[1:-1] > mag[2:])) + 1
    out, last = [], -100
    for p in peaks:
        if p - last < 8:  # the same step
            continue
        a, b, c = mag[p - 1], mag[p], mag[p + 1]
        den = a - 2 * b + c
        out.append(p + (0.5 * (a - c) / den if den else 0) + 0.5)
        last = p
    return np.array(out)


def main():
    path = sys.argv[1]
    rate = float(sys.argv[2]) if len(sys.argv) > 2 else 48000.0
    y = np.fromfile(path, dtype=np.float32).astype(np.float64)
    check(len(y) > 5 * rate * 0.9, f"the recording holds {len(y) / rate:.2f} s")
    if len(y) < rate:
        return
    steps, spans = program_steps()
    found = recorded_steps(y)
    check(len(found) == len(steps), f"{len(found)} steps recorded of the program's {len(steps)}")
    if len(found) != len(steps):
        return
    prog_t = np.array([s[0] for s in steps])
    scale, offset = np.polyfit(prog_t, found, 1)  # samples = offset + scale * seconds
    drift = scale / rate - 1
    check(abs(drift) < 0.1, f"the recording's clock: {scale:.1f} samples a second ({100 * drift:+.2f} %)")
    latency = offset / scale
    # The device opens with the first step; the calculator may stall a moment doing so.
    check(0.025 <= latency <= 0.200, f"the first step {1000 * latency:.1f} ms into the recording (the latency)")
    residual = (found - (offset + scale * prog_t)) / scale
    tone_of = np.array([s[1] for s in steps])

    for i, (note, half, count) in enumerate(PROGRAM):
        start, end = spans[i]
        if note is None:
            a, b = (int(offset + scale * t) for t in (start + 0.1, end - 0.01))
            check(np.abs(y[a:b]).max() < 0.05, f"silence: nothing louder than {np.abs(y[a:b]).max():.3f}")
            continue
        if note == 0:
            continue
        mine = tone_of == i
        onset_ms = 1000 * residual[mine][0]
        check(abs(onset_ms) < 5, f"{note} Hz: onset {onset_ms:+.2f} ms from the program's")
        worst = 1000 * np.abs(residual[mine]).max()
        check(worst < 5, f"{note} Hz: every step within {worst:.2f} ms of the program's")

        a, b = (int(offset + scale * t) for t in (start + 0.02, end - 0.02))
        seg = y[a:b]
        n = 1 << 20
        spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), n)) ** 2
        freq = np.fft.rfftfreq(n, 1 / scale)  # in Hz of the program's time
        spectrum[freq < 50] = 0
        peak = freq[np.argmax(spectrum)]
        check(abs(peak / note - 1) < 0.01, f"{note} Hz: FFT peak at {peak:.2f} Hz ({100 * (peak / note - 1):+.2f} %)")
        played = T_HZ / (2 * half)
        odd = np.zeros_like(spectrum, dtype=bool)
        for k in range(1, int(freq[-1] / played) + 1, 2):
            odd |= np.abs(freq - k * played) < 0.01 * played
        share = spectrum[odd].sum() / spectrum.sum()
        check(share >= 0.8, f"{note} Hz: fundamental and odd harmonics {100 * share:.1f} % of the energy")

        rising = found[mine][::2]
        periods = np.diff(rising)
        jitter = periods.std() / periods.mean()
        check(jitter < 0.05, f"{note} Hz: period jitter {100 * jitter:.3f} % rms")

        quiet = np.abs(seg) < 0.01 * np.abs(seg).max()
        longest, run = 0, 0
        for q in quiet:
            run = run + 1 if q else 0
            longest = max(longest, run)
        check(longest / scale < 0.002, f"{note} Hz: longest silent run {1000 * longest / scale:.2f} ms")

    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
