#!/usr/bin/env bash
# The real zelkora program with Zelkora's own TI-83 firmware in a real window on a virtual X
# server: keys typed on the PC keyboard, a screenshot of the window, and the LCD area compared
# pixel for pixel with the picture the in-process test expects (tests/e2e/expected/ti83.bmp,
# made by the same keys). The status line runs on real time, so only its ON indicator is
# compared, and the tick counter is checked to move. Then F11 leaves with the RAM image
# written, and a second start of the program shows the same calculation again.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   window_ti83.sh ZELKORA TI83.ROM EXPECTED.BMP
# With ZELKORA_SCREENSHOT=file.png the window's picture after the calculation is kept there.
set -uo pipefail

ZELKORA=$(readlink -f "$1")
ROM=$(readlink -f "$2")
EXPECTED=$(readlink -f "$3")
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools xwd convert cmp od

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir
start_xvfb

# --- the program, its window, and where the calculator's LCD is in it ----------------------------
start_zelkora() {
  "$ZELKORA" 83 -rom "$ROM" > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window '^Zelkora TI-83$'
  # The TI-83's LCD is the 96 x 64 pixels of the screen from row 65, column 114.
  LCD_X=$(((WIDTH - 320 * SCALE) / 2 + 114 * SCALE))
  LCD_Y=$(((HEIGHT - 200 * SCALE) / 2 + 65 * SCALE))
  sleep 1
}

# Holds each key long enough for the firmware's keypad scan (once per 1/120 s) to see it.
press() {
  for k in "$@"; do
    xdotool keydown "$k"
    sleep 0.08
    xdotool keyup "$k"
    if [ "$k" = Return ]; then sleep 0.3; else sleep 0.08; fi
  done
}

# The LCD as 96 x 64 bytes, 0 for a dark pixel and 255 for a clear one: from the window
# (one sample per scaled pixel, LCD pixels rest at grey 1 or 48 of 63) and from the picture.
shoot() {
  xwd -silent -id "$WID" > shot.xwd \
    && convert xwd:shot.xwd -crop "$((96 * SCALE))x$((64 * SCALE))+$LCD_X+$LCD_Y" +repage \
         -sample '96x64!' -colorspace gray -threshold 40% -depth 8 gray:lcd.gray
}
convert "$EXPECTED" -colorspace gray -depth 8 gray:expected.gray || { echo "FAIL: $EXPECTED"; exit 1; }

# Bytes of pixel rows FIRST to LAST, columns X to X+W-1, of a 96 x 64 gray file.
region() {  # file first last x w
  for y in $(seq "$2" "$3"); do
    od -An -v -tu1 -j $((y * 96 + $4)) -N "$5" "$1"
  done | tr -s ' \n' '  '
}

show() {  # file: the LCD as text, '#' dark
  od -An -v -tu1 -w96 "$1" | awk '{ s = ""; for (i = 1; i <= NF; i++) s = s ($i < 128 ? "#" : "."); print s }'
}

same_region() {  # name first last x w
  if [ "$(region lcd.gray "$2" "$3" "$4" "$5")" = "$(region expected.gray "$2" "$3" "$4" "$5")" ]; then
    pass "$1"
  else
    fail "$1; the window's LCD:"
    show lcd.gray
    echo "expected:"
    show expected.gray
  fi
}

# The keys of the in-process picture: 12x34, 7/0, (-)2147483647-1, 99999x99999, then 5+.
calculation() {
  press 1 2 KP_Multiply 3 4 Return
  press 7 slash 0 Return
  press minus 2 1 4 7 4 8 3 6 4 7 KP_Subtract 1 Return
  press 9 9 9 9 9 KP_Multiply 9 9 9 9 9 Return
  press 5 KP_Add
}

# --- a calculation typed in the window -----------------------------------------------------------
start_zelkora
calculation
xdotool keydown backslash  # ON
sleep 0.6
shoot || fail "screenshot"
same_region "home screen shows the results" 8 63 0 96
same_region "status line shows ON while Backslash is held" 0 7 66 12
xdotool keyup backslash
ticks_before=$(region lcd.gray 0 7 30 30)
sleep 0.5
shoot || fail "screenshot"
[ "$(region lcd.gray 0 7 30 30)" != "$ticks_before" ] && pass "the tick counter runs" \
  || fail "the tick counter stood still for half a second"
[ -n "${ZELKORA_SCREENSHOT:-}" ] && convert xwd:shot.xwd "$ZELKORA_SCREENSHOT"

# --- F11 saves; the next start carries on from the image ------------------------------------------
xdotool keydown F11
sleep 0.2
xdotool keyup F11
wait_exit
[ "$status" = 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && pass "F11 saves and leaves" || fail "F11: status $status, stdout: $(cat out.txt), stderr: $(tail -30 err.txt)"

start_zelkora
shoot || fail "screenshot"
same_region "the second start shows the same calculation" 8 63 0 96
xdotool keydown F12
sleep 0.2
xdotool keyup F12
wait_exit
[ "$status" = 0 ] && pass "F12 leaves" || fail "F12: status $status, stderr: $(tail -30 err.txt)"

finish
