#!/usr/bin/env bash
# The hotkeys that touch files, in the real program with a real window on a virtual X server:
# Home replaces a file named by -bmp whole, and says so when it cannot; Page Down after the
# image was deleted, or onto a FIFO, keeps the calculator running as it was; Print Screen
# after a snapshot of the largest number says so; SIGHUP while the monitor waits for the
# terminal saves and leaves. Exit 77 (skipped) when Xvfb or xdotool is
# missing.
#
#   files_window_test.sh ZELKORA TI83.ROM
set -uo pipefail

ZELKORA=$1
ROM=$2
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool

ZELKORA_PID=
kill_at_exit ZELKORA_PID
AT_EXIT='exec 3>&- 2> /dev/null'
suppress_x_leaks
make_work_dir
start_xvfb

NORMAL="$(title_of 83)"
press() {  # key: held for a moment, as a person presses it
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
  sleep 0.3
}
# The firmware's tick count, at the address its symbol file names (RAM starts at 8000h in a
# TI-83 image), low byte first.
TICKS_AT=$(( $(awk '$1 == "ticks" { sub(/H$/, "", $3); print "0x" $3 }' "${ROM%.rom}.sym") - 0x8000 ))
ticks() { od -An -tu2 -j "$TICKS_AT" -N2 "$1" | tr -d ' '; }

cp "$ROM" ti83.rom
head -c 2000 /dev/zero | tr '\0' 'x' > notes.txt

mkfifo terminal
"$ZELKORA" 83 -bmp notes.txt < terminal > out.txt 2> err.txt &
ZELKORA_PID=$!
exec 3> terminal
focus_window "$NORMAL"
sleep 2

# --- Home onto a text file ----------------------------------------------------------------------
press Home
[ "$(stat -c %s notes.txt)" -eq 832 ] && [ "$(head -c 2 notes.txt)" = BM ] \
  && pass "Home replaces the text file with the whole snapshot" \
  || fail "notes.txt is $(stat -c %s notes.txt) bytes, starting $(head -c 2 notes.txt | od -c)"

rm notes.txt && mkdir notes.txt
press Home
title_is '^Zelkora TI-83 - snapshot NOT written \(see the terminal\)$' \
  && grep -q '^Could not write the snapshot to notes.txt: not a regular file but a directory$' err.txt \
  && pass "a snapshot that cannot be written is reported in the title and the terminal" \
  || fail "snapshot onto a directory; stderr: $(cat err.txt)"

# --- Page Down without a usable image -------------------------------------------------------------
press Prior
title_is "$NORMAL" && [ -f image.83 ] && pass "Page Up saves (and the title is normal again)" \
  || fail "Page Up: no image.83"
saved_ticks=$(ticks image.83)

rm image.83
press Next
title_is '^Zelkora TI-83 - no RAM image to reload$' \
  && grep -q '^No RAM image to reload: image.83 does not exist; the calculator runs on unchanged$' err.txt \
  && pass "Page Down after the image was deleted says there is none" \
  || fail "Page Down after deletion; stderr: $(cat err.txt)"

mkfifo image.83
start=$(date +%s%N)
press Next
title_is '^Zelkora TI-83 - RAM image NOT loaded \(see the terminal\)$' \
  && grep -q '^Could not load the RAM image image.83: not a regular file but a FIFO; ' err.txt \
  && [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 2000 ] \
  && pass "Page Down onto a FIFO is refused at once" || fail "Page Down onto a FIFO; stderr: $(cat err.txt)"
rm image.83

# --- Print Screen past the largest number --------------------------------------------------------
touch snapshot-2147483647.png
press Print
title_is '^Zelkora TI-83 - PNG snapshot NOT written \(see the terminal\)$' \
  && grep -q '^PNG snapshot not written: no number is left for another snapshot in \.: snapshot-2147483647\.png has the largest; rename or remove it$' err.txt \
  && [ "$(ls snapshot-* | tr '\n' ' ')" = "snapshot-2147483647.png " ] \
  && pass "Print Screen after the largest number says so and writes nothing" \
  || fail "Print Screen after snapshot-2147483647.png: $(ls snapshot-*); stderr: $(cat err.txt)"

# --- SIGHUP while the monitor waits for the terminal ---------------------------------------------
press End
title_is '^Zelkora TI-83 - monitor active \(type in the terminal\)$' || fail "End: no monitor"
kill -HUP "$ZELKORA_PID"
wait_exit
[ "$status" = 0 ] && [ "$(tail -n 1 out.txt)" = "RAM image saved to: image.83" ] \
  && pass "SIGHUP in the monitor saves and leaves" || fail "SIGHUP: status $status, stdout: $(tail -n 3 out.txt)"
[ -f image.83 ] && [ "$(ticks image.83)" -gt "$saved_ticks" ] \
  && pass "the calculator ran on from its state through both Page Downs" \
  || fail "ticks $(ticks image.83 2> /dev/null) after, $saved_ticks at Page Up: cold-started"

[ "$failures" -eq 0 ] || echo "stderr: $(cat err.txt)"
finish
