#!/usr/bin/env bash
# The real zelkora program with Zelkora's own TI-83 firmware in a real window on a virtual X
# server: keys typed on the PC keyboard, a screenshot of the window, and the LCD area compared
# pixel for pixel with the picture the in-process test expects (tests/e2e/expected/ti83.bmp,
# made by the same keys). The status line runs on real time, so only its ON indicator is
# compared, and the tick counter is checked to move. Then F11 leaves with the RAM image
# written, and a second start of the program shows the same calculation again. A third, fresh
# start does the calculation with mouse clicks on the drawn keypad (ON held down with the
# mouse) and records the LCD as a GIF with Scroll Lock.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   window_ti83.sh ZELKORA TI83.ROM EXPECTED.BMP [keys|clicks]
# With ZELKORA_SCREENSHOT=file.png the window's picture after the calculation is kept there.
# With a part, only the keyboard's checks (the calculation typed, F11 and the second start) or
# only the mouse's (the calculation clicked, the GIF) run, each a test of its own so that they
# run side by side; without, both.
set -uo pipefail

ZELKORA=$(readlink -f "$1")
ROM=$(readlink -f "$2")
EXPECTED=$(readlink -f "$3")
PART=${4:-all}
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools xwd convert identify cmp od

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir
start_xvfb

# --- the program, its window, and where the calculator's LCD is in it ----------------------------
start_zelkora() {
  "$ZELKORA" 83 -rom "$ROM" > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window "$(title_of 83)"
  calculator_layout 96 1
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

# The TI-83's keys on the drawn keypad: row and column in the calculator's grid.
declare -A KEY_AT=([ON]="9 0" [0]="9 1" [NEG]="9 3" [ENTER]="9 4" [1]="8 1" [2]="8 2" [3]="8 3"
                   [ADD]="8 4" [4]="7 1" [5]="7 2" [6]="7 3" [SUB]="7 4" [7]="6 1" [8]="6 2"
                   [9]="6 3" [MUL]="6 4" [DIV]="5 4" [STO]="8 0" [ALPHA]="2 0" [MATH]="3 0")

# A quick click on each key (the window holds it down long enough for the firmware to see).
click() {
  for k in "$@"; do
    # shellcheck disable=SC2086
    key_centre ${KEY_AT[$k]}
    xdotool mousemove --window "$WID" "$KEY_X" "$KEY_Y" click 1
    if [ "$k" = ENTER ]; then sleep 0.3; else sleep 0.12; fi
  done
}

# A picture of 96 x 64 bytes, 0 for a dark pixel and 255 for a clear one (LCD pixels rest at
# grey 1 or 48 of 63), from a picture of the LCD at any scale.
lcd_bytes() {  # picture out.gray
  convert "$1" -sample '96x64!' -colorspace gray -threshold 40% -depth 8 "gray:$2"
}

# The LCD in the window now, one sample per scaled pixel, into lcd.gray.
shoot_lcd() {
  xwd -silent -id "$WID" > shot.xwd \
    && convert xwd:shot.xwd -crop "$((96 * SCALE))x$((64 * SCALE))+$LCD_X+$LCD_Y" +repage shot-lcd.png \
    && lcd_bytes shot-lcd.png lcd.gray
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

same_region() {  # name first last x w [picture]
  local picture=${6:-lcd.gray}
  if [ "$(region "$picture" "$2" "$3" "$4" "$5")" = "$(region expected.gray "$2" "$3" "$4" "$5")" ]; then
    pass "$1"
  else
    fail "$1; the picture:"
    show "$picture"
    echo "expected:"
    show expected.gray
  fi
}

# The keys of the in-process picture: 12x34, 7/2, 1/3, (-)1500000x1000000 STO A, ALPHA A/(-)3,
# then 5+.
calculation() {
  press 1 2 KP_Multiply 3 4 Return
  press 7 slash 2 Return
  press 1 slash 3 Return
  press minus 1 5 0 0 0 0 0 KP_Multiply 1 0 0 0 0 0 0 equal Control_L a Return
  press Control_L a slash minus 3 Return
  press 5 KP_Add
}

if part keys; then
# --- a calculation typed in the window -----------------------------------------------------------
start_zelkora
calculation
xdotool keydown backslash  # ON
sleep 0.6
shoot_lcd || fail "screenshot"
same_region "home screen shows the results" 8 63 0 96
same_region "status line shows ON while Backslash is held" 0 7 66 12
xdotool keyup backslash
ticks_before=$(region lcd.gray 0 7 30 30)
sleep 0.5
shoot_lcd || fail "screenshot"
[ "$(region lcd.gray 0 7 30 30)" != "$ticks_before" ] && pass "the tick counter runs" \
  || fail "the tick counter stood still for half a second"
if [ -n "${ZELKORA_SCREENSHOT:-}" ]; then
  # The pointer on the glass, where it shows no key's PC keys.
  xdotool mousemove --window "$WID" 1 $((MENU_BAR + 1))
  sleep 0.5
  xwd -silent -id "$WID" | convert xwd:- "$ZELKORA_SCREENSHOT"
fi

# --- F11 saves; the next start carries on from the image ------------------------------------------
xdotool keydown F11
sleep 0.2
xdotool keyup F11
wait_exit
[ "$status" = 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && pass "F11 saves and leaves" || fail "F11: status $status, stdout: $(cat out.txt), stderr: $(tail -30 err.txt)"

start_zelkora
shoot_lcd || fail "screenshot"
same_region "the second start shows the same calculation" 8 63 0 96
xdotool keydown F12
sleep 0.2
xdotool keyup F12
wait_exit
[ "$status" = 0 ] && pass "F12 leaves" || fail "F12: status $status, stderr: $(tail -30 err.txt)"

fi

if part clicks; then
# --- the same calculation clicked on the drawn keypad, and a GIF of it -------------------------------
rm -f image.83
start_zelkora
click 1 2 MUL 3 4 ENTER
click 7 DIV 2 ENTER
click 1 DIV 3 ENTER
click NEG 1 5 0 0 0 0 0 MUL 1 0 0 0 0 0 0 STO ALPHA MATH ENTER
click ALPHA MATH DIV NEG 3 ENTER
click 5 ADD
# shellcheck disable=SC2086
key_centre ${KEY_AT[ON]}
xdotool mousemove --window "$WID" "$KEY_X" "$KEY_Y" mousedown 1
sleep 0.6
shoot_lcd || fail "screenshot"
same_region "clicks: the home screen shows the results" 8 63 0 96
same_region "clicks: the status line shows ON while the mouse holds ON" 0 7 66 12
xdotool mouseup 1
xdotool mousemove --window "$WID" 1 1

xdotool key Scroll_Lock
timeout 5 xdotool search --sync --name ' - recording recording-0001.gif$' > /dev/null \
  && pass "Scroll Lock: the title shows that a recording runs" || fail "Scroll Lock: title $(xdotool getwindowname "$WID")"
sleep 1.2
xdotool key Scroll_Lock
timeout 5 xdotool search --sync --name "$(title_of 83)" > /dev/null \
  && pass "Scroll Lock again: the title is as before" || fail "Scroll Lock again: title $(xdotool getwindowname "$WID")"
sleep 0.2
if [ -f recording-0001.gif ]; then
  frames=$(identify -format '%T ' recording-0001.gif)
  total=0 count=0 short=0
  for d in $frames; do total=$((total + d)); count=$((count + 1)); [ "$d" -lt 2 ] && short=$((short + 1)); done
  [ "$count" -ge 10 ] && [ "$short" -eq 0 ] && pass "the GIF has $count frames, none shorter than 2/100 s" \
    || fail "the GIF's delays: $frames"
  [ "$total" -ge 100 ] && [ "$total" -le 200 ] && pass "its delays add up to the time recorded ($total/100 s)" \
    || fail "the GIF's delays add up to $total/100 s for about 1.2 s"
  [ "$(identify -format '%wx%h\n' recording-0001.gif | head -1)" = 384x256 ] && pass "the GIF is the LCD at 4x" \
    || fail "the GIF is $(identify -format '%wx%h\n' recording-0001.gif | head -1)"
  convert recording-0001.gif -coalesce recording-last.png 2> /dev/null
  lcd_bytes "$(ls recording-last*.png | sort -t- -k3 -n | tail -1)" gif.gray
  same_region "the GIF's last frame shows the results" 8 63 0 96 gif.gray
  grep -q "^Recording written to recording-0001.gif: $count frames, " out.txt \
    && pass "Scroll Lock says what it wrote" || fail "stdout: $(cat out.txt)"
else
  fail "Scroll Lock: no recording-0001.gif; stderr: $(cat err.txt)"
fi
xdotool key F12
wait_exit
[ "$status" = 0 ] && pass "F12 leaves" || fail "F12: status $status, stderr: $(tail -30 err.txt)"

fi

finish
