#!/usr/bin/env bash
# The real program in a real window on a virtual X server: the calculator's picture, keys
# pressed on the PC keyboard, the snapshot hotkey, and leaving with F11 or SIGTERM with the
# RAM image written. Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   window_test.sh ZELKORA PATTERN.ASM
set -uo pipefail

ZELKORA=$1
PATTERN=$2
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools pasmo xwd convert

ZELKORA_PID=
OTHER_PID=
kill_at_exit ZELKORA_PID OTHER_PID
suppress_x_leaks
make_work_dir

# --- the ROM: the test pattern, padded to a TI-83's 256 KB -------------------------------------
pasmo --bin "$PATTERN" pattern.bin > /dev/null || { echo "FAIL: pasmo"; exit 1; }
cp pattern.bin ti83.rom && truncate -s 262144 ti83.rom

# --- without a display: one clear line, and the calculator runs on headless -----------------------
env -u DISPLAY -u WAYLAND_DISPLAY "$ZELKORA" 83 > out.txt 2> err.txt &
ZELKORA_PID=$!
sleep 1
kill -TERM "$ZELKORA_PID"
wait "$ZELKORA_PID"
status=$?
ZELKORA_PID=
grep -q '^zelkora: no window (.*): running without one$' err.txt \
  && pass "no display: says it runs without a window" || fail "no display: stderr was: $(cat err.txt)"
[ "$status" -eq 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && pass "SIGTERM saves and leaves" || fail "SIGTERM: status $status, stdout: $(cat out.txt)"
rm -f image.83 out.txt err.txt

# --- a virtual X server ------------------------------------------------------------------------------
start_xvfb

# --- ZELKORA_VIDEO=headless: no window even with a display ---------------------------------------------
ZELKORA_VIDEO=headless "$ZELKORA" 83 > out.txt 2> err.txt &
ZELKORA_PID=$!
sleep 1
[ -z "$(xdotool search --name '^Zelkora' 2> /dev/null)" ] && [ ! -s err.txt ] \
  && pass "ZELKORA_VIDEO=headless opens no window" || fail "ZELKORA_VIDEO=headless: a window, or stderr: $(cat err.txt)"
kill -TERM "$ZELKORA_PID"
wait "$ZELKORA_PID"
ZELKORA_PID=
rm -f image.83 out.txt err.txt

start_zelkora() {
  "$ZELKORA" 83 > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window '^Zelkora TI-83$'
  OX=$(((WIDTH - 320 * SCALE) / 2))
  OY=$(((HEIGHT - 200 * SCALE) / 2))
  sleep 1  # 41 refreshes settle the picture in about a third of a second
}

shoot() {
  xwd -silent -id "$WID" > shot.xwd && convert xwd:shot.xwd -depth 8 rgb:shot.rgb
}

# The red level of screen pixel (row, column) of the 320 x 200 frame, at the middle of its
# scaled square in the window.
level() {
  local x=$((OX + $2 * SCALE + SCALE / 2)) y=$((OY + $1 * SCALE + SCALE / 2))
  od -An -tu1 -j $(((y * WIDTH + x) * 3)) -N1 shot.rgb | tr -d ' '
}

# Dark LCD pixels rest at grey 1 of 63 (8-bit 4), clear ones at 48 of 63 (8-bit 195).
expect() {  # name row column dark|light|black
  local v
  v=$(level "$2" "$3")
  case $4 in
    dark) [ "$v" -lt 40 ] ;;
    light) [ "$v" -gt 150 ] ;;
    black) [ "$v" -eq 0 ] ;;
  esac && pass "$1" || fail "$1: frame pixel ($2, $3) has level $v, want $4"
}

# LCD pixel (y, x) is frame pixel (65 + y, 114 + x) on the TI-83.
lcd() { expect "$1" $((65 + $2)) $((114 + $3)) "$4"; }

check_picture() {  # label
  shoot || { fail "$1: screenshot"; return; }
  lcd "$1: top-left quadrant dark" 10 10 dark
  lcd "$1: its last pixel dark" 31 47 dark
  lcd "$1: right of it clear" 10 48 light
  lcd "$1: below it clear" 32 10 light
  lcd "$1: bottom-right pixel dark" 63 95 dark
  lcd "$1: its neighbour clear" 63 94 light
  expect "$1: LCD frame light" 63 112 light
  expect "$1: outside the frame black" 62 112 black
  expect "$1: right of the frame black" 100 212 black
}

# --- the picture, keys, snapshot, F11 ---------------------------------------------------------------
start_zelkora
check_picture "cold start"

# Enter, keypad +, W, slash and Backspace: group 1 bits 0, 1, 2, 4, 6 (columns 71, 70, 69, 67, 65).
xdotool keydown Return KP_Add w slash BackSpace
sleep 0.8
shoot
for c in 71 70 69 67 65; do lcd "held key shows at column $c" 48 "$c" dark; done
for c in 68 66 64; do lcd "no key at column $c" 48 "$c" light; done
xdotool keyup Return KP_Add w slash BackSpace
sleep 0.8
shoot
lcd "released keys fade out" 48 71 light

# A key held while the window loses the focus is released: its key-up goes to the other window.
mkdir other && cp ti83.rom other/
(cd other && exec "$ZELKORA" 83 > /dev/null 2>&1) &
OTHER_PID=$!
OTHER_WID=$(timeout 10 xdotool search --sync --name '^Zelkora TI-83$' | grep -v "^$WID\$" | head -1)
xdotool keydown Return
sleep 0.5
xdotool windowfocus --sync "$OTHER_WID"
xdotool windowraise "$WID"  # in sight again, without the focus
sleep 0.8
shoot
lcd "a key held when the focus leaves is released" 48 71 light
xdotool keyup Return
kill -TERM "$OTHER_PID"
wait "$OTHER_PID"
OTHER_PID=
xdotool windowfocus --sync "$WID"

xdotool key Home
sleep 0.5
if [ -f snapshot.bmp ] && [ "$(stat -c %s snapshot.bmp)" -eq 832 ]; then
  top_left=$(od -An -tu1 -j 818 -N1 snapshot.bmp | tr -d ' ')
  bottom_right=$(od -An -tu1 -j 73 -N1 snapshot.bmp | tr -d ' ')
  [ "$top_left" -eq 255 ] && [ "$bottom_right" -eq 1 ] && pass "Home writes the snapshot" \
    || fail "snapshot bytes 818, 73 are $top_left, $bottom_right"
else
  fail "Home: no 832-byte snapshot.bmp"
fi

xdotool key F11
wait_exit
[ "$status" = 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && pass "F11 saves and leaves" || fail "F11: status $status, stdout: $(cat out.txt)"
[ -f image.83 ] && [ "$(stat -c %s image.83)" -eq 33580 ] \
  && pass "the RAM image has a TI-83's size" || fail "no 33580-byte image.83"

# --- the saved state comes back; SIGTERM leaves as F11 does --------------------------------------------
start_zelkora
check_picture "restored from the image"
kill -TERM "$ZELKORA_PID"
wait_exit
[ "$status" = 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && pass "SIGTERM in the window saves and leaves" || fail "SIGTERM: status $status, stdout: $(cat out.txt)"

finish
