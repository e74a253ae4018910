#!/usr/bin/env bash
# The speaker as a user hears it: the real program in a real window on a virtual X server, on
# tones.asm (counted tones on the TI-83's link port, interrupts off), at 100 %, recorded by
# SDL's disk audio driver and analysed by tone_test.py; Emulation > Sound turning a tone off
# without a click; and with -nosound, no device at all. Exit 77 (skipped) when Xvfb is missing.
#
#   tone_test.sh ZELKORA TONES.ASM [PYTHON]   (Debian's python3, with python3-numpy)
set -uo pipefail

ZELKORA=$1
TONES=$2
PYTHON=${3:-/usr/bin/python3}
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools pasmo "$PYTHON"
"$PYTHON" -c 'import numpy' 2> /dev/null || { echo "FAIL: python3-numpy is not installed"; exit 1; }

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir

pasmo --bin "$TONES" tones.bin > /dev/null || { echo "FAIL: pasmo"; exit 1; }
cp tones.bin ti83.rom && truncate -s 262144 ti83.rom
start_xvfb

# 5 s of sound (the click, the second after it and the tones take 4.5) is 960,000 bytes of
# float32 at 48 kHz.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw "$ZELKORA" 83 > out.txt 2> err.txt &
ZELKORA_PID=$!
for _ in $(seq 150); do
  [ "$(stat -c %s sound.raw 2> /dev/null || echo 0)" -ge 960000 ] && break
  sleep 0.1
done
kill -TERM "$ZELKORA_PID"
wait "$ZELKORA_PID"
ZELKORA_PID=
# The disk driver says what it is on stderr; nothing else is said there.
grep -v '^CRITICAL: ' err.txt > said.txt
[ -s said.txt ] && fail "stderr: $(cat said.txt)"
"$PYTHON" "$HERE/tone_test.py" sound.raw 48000 || failures=$((failures + 1))

# Emulation > Sound: a tone that never ends (about 898 Hz), turned off a second in: the sound
# fades out within a few milliseconds, no sample jumping further than the tone's own steps.
# di / loop: ld a,3 / out (0),a / ld b,255 / djnz $ / xor a / out (0),a / ld b,255 / djnz $ / jr loop
printf '\xF3\x3E\x03\xD3\x00\x06\xFF\x10\xFE\xAF\xD3\x00\x06\xFF\x10\xFE\x18\xEF' > tone.rom
truncate -s 262144 tone.rom
rm -f sound.raw image.83
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw "$ZELKORA" 83 -rom tone.rom > out.txt 2> err.txt &
ZELKORA_PID=$!
focus_window "$(title_of 83)"
sleep 1
xdotool mousemove --window "$WID" 123 10 click 1  # Emulation
sleep 0.4
xdotool mousemove --window "$WID" 163 $((36 + 19 * 3 + 4 * 2))  # Sound, below two separators
sleep 0.3
xdotool click 1
sleep 1
kill -TERM "$ZELKORA_PID"
wait "$ZELKORA_PID"
ZELKORA_PID=
"$PYTHON" - sound.raw << 'PY' && pass "Emulation > Sound: the tone fades out without a click" || fail "Emulation > Sound"
import sys
import numpy as np
y = np.fromfile(sys.argv[1], dtype=np.float32).astype(float)
loud = np.flatnonzero(np.abs(y) > 0.05)
assert len(loud) > 48000 * 0.5, f"the tone played {len(loud) / 48000:.2f} s"
end = loud[-1]
assert end < len(y) - 48000 * 0.5, f"the sound went on until {end / 48000:.2f} s of {len(y) / 48000:.2f}"
step = np.abs(np.diff(y[:end - 4800])).max()
fade = np.abs(np.diff(y[end - 4800:])).max()
assert fade <= step * 1.01, f"a sample jumped {fade:.3f} as it went off, the tone's steps {step:.3f}"
assert np.abs(y[end + 480:]).max() < 1e-3, "silence after"
PY

# -nosound: the same tones open no sound device at all.
rm -f sound.raw image.83
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw "$ZELKORA" 83 -nosound > out.txt 2> err.txt &
ZELKORA_PID=$!
sleep 1.5
kill -TERM "$ZELKORA_PID"
wait "$ZELKORA_PID"
ZELKORA_PID=
[ ! -e sound.raw ] && [ ! -s err.txt ] && pass "-nosound: no sound device opened" \
  || fail "-nosound: $(ls -l sound.raw 2>&1); stderr: $(cat err.txt)"
finish
