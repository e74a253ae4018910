#!/usr/bin/env bash
# The real program in a real window on a virtual X server, on a test pattern ROM.
# The calculator view: the LCD and the keypad at a whole scale at the start, after resizes,
# with -scale and without the keypad (-nokeypad, Num Lock); the keypad pressed with the mouse
# and lit from the keyboard, the PC keys shown on hover, the help overlay (Pause), and Print
# Screen's PNG files against the BMP snapshot of the same moment.
# The frame view (-frame, the old look): the calculator's picture in the whole frame, keys
# pressed on the PC keyboard, the snapshot hotkey, and leaving with F11 or SIGTERM with the RAM
# image written, and when the X server goes away. Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   window_test.sh ZELKORA PATTERN.ASM [view|resize|options|frame]
# With a part, only its checks run, each part a test of its own so that they run side by side:
# view is the calculator view at its start, with the mouse, the keyboard and Print Screen;
# resize the view resized, the help and Num Lock; options no display, ZELKORA_VIDEO=headless
# and the options; frame the frame view. Without, all.
set -uo pipefail

ZELKORA=$1
PATTERN=$2
PART=${3:-all}
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools pasmo xwd convert cmp

ZELKORA_PID=
OTHER_PID=
kill_at_exit ZELKORA_PID OTHER_PID
suppress_x_leaks
make_work_dir

# --- the ROM: the test pattern, padded to a TI-83's 256 KB -------------------------------------
# LCD rows 0-31 of columns 0-47 dark, pixel (63, 95) dark, row 48 columns 64-71 the keys of
# group 1 while held (column 71 Enter, 70 +), everything else clear.
pasmo --bin "$PATTERN" pattern.bin > /dev/null || { echo "FAIL: pasmo"; exit 1; }
cp pattern.bin ti83.rom && truncate -s 262144 ti83.rom

if part options; then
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
fi

# --- a virtual X server ------------------------------------------------------------------------------
start_xvfb

if part options; then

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
fi

start_zelkora() {  # option...
  "$ZELKORA" 83 "$@" > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window "$(title_of 83)"
  sleep 1  # 41 refreshes settle the picture in about a third of a second
}

leave_f12() {  # label
  xdotool key F12
  wait_exit
  [ "$status" = 0 ] && pass "$1: F12 leaves" || fail "$1: F12: status $status, stderr: $(tail -5 err.txt)"
  rm -f image.83
}

# Dark LCD pixels rest at grey 1 of 63 (8-bit 4), clear ones at 48 of 63 (8-bit 195).
is() {  # level dark|light|black
  case $2 in
    dark) [ "$1" -lt 40 ] ;;
    light) [ "$1" -gt 150 ] ;;
    black) [ "$1" -eq 0 ] ;;
  esac
}

# ================================ the calculator view ================================================

# LCD pixel (row, column) at the middle of its square in the window (after calculator_layout).
lcd() {  # name row column dark|light
  local v
  v=$(level $((LCD_X + $3 * SCALE + SCALE / 2)) $((LCD_Y + $2 * SCALE + SCALE / 2)))
  is "$v" "$4" && pass "$1" || fail "$1: LCD pixel ($2, $3) has level $v at ${SCALE}x, want $4"
}

check_lcd() {  # label
  shoot || { fail "$1: screenshot"; return; }
  lcd "$1: top-left quadrant dark" 10 10 dark
  lcd "$1: its last pixel dark" 31 47 dark
  lcd "$1: right of it clear" 10 48 light
  lcd "$1: below it clear" 32 10 light
  lcd "$1: bottom-right pixel dark" 63 95 dark
  lcd "$1: its neighbour clear" 63 94 light
  is "$(level $((LCD_X - 1)) $((LCD_Y - 1)))" light && pass "$1: the glass around the LCD is clear" \
    || fail "$1: the glass at ($((LCD_X - 1)), $((LCD_Y - 1))) is not light"
}

# How many pixels of a rectangle of the last shot have exactly this colour.
count_colour() {  # x y w h colour
  convert xwd:shot.xwd -crop "$3x$4+$1+$2" +repage -fill black +opaque "$5" -fill white -opaque "$5" \
    -format '%[fx:round(mean*w*h)]' info:
}

if part view; then
# --- the start: the LCD and the keypad at 4x on a 1024 x 768 desktop -----------------------------------
start_zelkora
[ "${WIDTH}x$HEIGHT" = 400x749 ] && pass "the window starts as the menu bar, the LCD and keypad at 4x" \
  || fail "the window starts at ${WIDTH}x$HEIGHT, want 400x749"
calculator_layout 96 1
check_lcd "at the start"

# --- the mouse on the drawn keypad -------------------------------------------------------------------
key_centre 9 4  # ENTER
ENTER_X=$KEY_X ENTER_Y=$KEY_Y
face_x=$((ENTER_X - 6 * SCALE))  # on the key's face, left of its label
shoot
up_level=$(level "$face_x" "$ENTER_Y")
xdotool mousemove --window "$WID" "$ENTER_X" "$ENTER_Y" mousedown 1
sleep 0.6
shoot
lcd "mouse down on ENTER: the calculator sees Enter" 48 71 dark
lcd "mouse down on ENTER: and no other key of its group" 48 70 light
[ "$(level "$face_x" "$ENTER_Y")" -gt $((up_level + 30)) ] && pass "the clicked key lights up" \
  || fail "the clicked key's face stays at level $(level "$face_x" "$ENTER_Y") (up: $up_level)"
xdotool mouseup 1
sleep 0.6
shoot
lcd "mouse up: Enter is released" 48 71 light
[ "$(level "$face_x" "$ENTER_Y")" -eq "$up_level" ] && pass "the released key is no longer lit" \
  || fail "the released key's face is at level $(level "$face_x" "$ENTER_Y"), was $up_level"

# --- the keyboard lights the key it presses; hovering shows the PC keys ------------------------------
xdotool mousemove --window "$WID" 1 1
xdotool keydown Return
sleep 0.6
shoot
lcd "Return held: the calculator sees Enter" 48 71 dark
[ "$(level "$face_x" "$ENTER_Y")" -gt $((up_level + 30)) ] && pass "a key held on the PC keyboard lights up on the keypad" \
  || fail "Return held: the ENTER key's face is at level $(level "$face_x" "$ENTER_Y") (up: $up_level)"
xdotool keyup Return

TIP='rgb(255,251,216)'  # the hover box
key_centre 6 1          # 7
tip_area="$((KEY_X - 15 * SCALE)) $((KEY_Y + 4 * SCALE)) $((30 * SCALE)) $((8 * SCALE))"
sleep 0.3
shoot
before=$(count_colour $tip_area "$TIP")
xdotool mousemove --window "$WID" "$KEY_X" "$KEY_Y"
sleep 0.4
shoot
after=$(count_colour $tip_area "$TIP")
[ "$before" -eq 0 ] && [ "$after" -gt 100 ] && pass "hovering over 7 shows its PC keys below it" \
  || fail "hover box pixels below 7: $before before, $after while hovering"
xdotool mousemove --window "$WID" 1 1

# --- Print Screen: PNG files with the LCD's pixels, beside the BMP snapshot ------------------------------
mkdir pictures
kill -TERM "$ZELKORA_PID"
wait_exit
"$ZELKORA" 83 -bmp pictures/shot.bmp > out.txt 2> err.txt &
ZELKORA_PID=$!
focus_window "$(title_of 83)"
sleep 1
xdotool key Home
xdotool key Print
sleep 0.5
xdotool key Print
sleep 0.5
if [ -f pictures/snapshot-0001.png ] && [ -f pictures/snapshot-0001-4x.png ] && [ -f pictures/snapshot-0002.png ]; then
  pass "Print Screen writes numbered PNGs at 1x and 4x in the BMP snapshot's directory"
  convert pictures/shot.bmp -colorspace gray -depth 8 gray:bmp.gray
  convert pictures/snapshot-0001.png -colorspace gray -threshold 40% -depth 8 gray:png.gray
  convert pictures/snapshot-0001-4x.png -sample '96x64!' -colorspace gray -threshold 40% -depth 8 gray:png4.gray
  [ "$(identify -format '%wx%h' pictures/snapshot-0001-4x.png)" = 384x256 ] && pass "the 4x PNG is 384 x 256" \
    || fail "the 4x PNG is $(identify -format '%wx%h' pictures/snapshot-0001-4x.png)"
  cmp -s bmp.gray png.gray && pass "the PNG is dark where the BMP snapshot is dark, and only there" \
    || fail "the PNG and the BMP snapshot differ: $(cmp bmp.gray png.gray | head -1)"
  cmp -s png.gray png4.gray && pass "the 4x PNG has the same pixels" || fail "the 1x and 4x PNGs differ"
  grep -q '^Snapshot written to pictures/snapshot-0001.png and pictures/snapshot-0001-4x.png$' out.txt \
    && pass "Print Screen says what it wrote" || fail "stdout: $(cat out.txt)"
else
  fail "Print Screen: no PNGs; $(ls pictures); stderr: $(cat err.txt)"
fi
leave_f12 "calculator view"
fi

if part resize; then
# --- resizing keeps the shape: whole scales, centred, black bars ----------------------------------------
start_zelkora
xdotool windowmove "$WID" 0 0
for size in "700 760 4" "1000 560 3" "330 700 3"; do
  set -- $size
  xdotool windowsize "$WID" "$1" "$2"
  sleep 0.8
  window_size
  calculator_layout 96 1
  [ "$SCALE" = "$3" ] || fail "resized to $1 x $2: the layout gives ${SCALE}x, want $3x"
  check_lcd "resized to $1 x $2"
  is "$(level 0 "$MENU_BAR")" black && is "$(level $((LCD_X - 2 * SCALE - 1)) $((HEIGHT / 2)))" black \
    && is "$(level $((LCD_X + 98 * SCALE)) $((HEIGHT / 2)))" black \
    && pass "resized to $1 x $2: black bars beside the calculator" || fail "resized to $1 x $2: no black bars"
done
xdotool windowsize "$WID" 400 749
sleep 0.8
window_size
calculator_layout 96 1

# --- Pause: the help overlay; Num Lock: the keypad hidden and shown ---------------------------------------
# The lower half of the LCD is clear: its mean level in percent, bright without the overlay.
lower_lcd() {
  convert xwd:shot.xwd -crop "$((96 * SCALE))x$((30 * SCALE))+$LCD_X+$((LCD_Y + 33 * SCALE))" +repage \
    -colorspace gray -format '%[fx:round(mean*100)]' info:
}
xdotool key Pause
sleep 0.4
shoot
[ "$(lower_lcd)" -lt 35 ] && pass "Pause: the help overlay veils the window" || fail "Pause: the LCD's clear half is at $(lower_lcd)%"
[ -n "$(xdotool search --name "$(title_of 83)")" ] && pass "the title names the help key" || fail "title: $(xdotool getwindowname "$WID")"
xdotool key Pause
sleep 0.4
shoot
[ "$(lower_lcd)" -gt 70 ] && pass "Pause again: the overlay is gone" || fail "Pause again: the LCD's clear half is at $(lower_lcd)%"

xdotool key Num_Lock
sleep 0.6
window_size
[ "${WIDTH}x$HEIGHT" = 400x293 ] && pass "Num Lock hides the keypad: the LCD alone at 4x" \
  || fail "Num Lock: the window is ${WIDTH}x$HEIGHT, want 400x293"
calculator_layout 96 0
check_lcd "without the keypad"
xdotool key Num_Lock
sleep 0.6
window_size
[ "${WIDTH}x$HEIGHT" = 400x749 ] && pass "Num Lock again shows the keypad" \
  || fail "Num Lock again: the window is ${WIDTH}x$HEIGHT, want 400x749"
leave_f12 "the calculator view resized"

fi

if part options; then
# --- the options: -scale, -nokeypad --------------------------------------------------------------------
for case in "-scale 5 -nokeypad|500x361|0" "-scale 3|300x567|1" "-nokeypad|1000x701|0"; do
  IFS='|' read -r options want keypad <<< "$case"
  # shellcheck disable=SC2086
  start_zelkora $options
  [ "${WIDTH}x$HEIGHT" = "$want" ] && pass "$options: a ${want} window" || fail "$options: ${WIDTH}x$HEIGHT, want $want"
  calculator_layout 96 "$keypad"
  check_lcd "$options"
  leave_f12 "$options"
done
fi

# ================================ the frame view (-frame) ============================================

start_frame() {
  start_zelkora -frame
  OX=$(((WIDTH - 320 * SCALE) / 2))
  OY=$((MENU_BAR + (HEIGHT - MENU_BAR - 200 * SCALE) / 2))
}

# The red level of screen pixel (row, column) of the 320 x 200 frame, at the middle of its
# scaled square in the window.
expect() {  # name row column dark|light|black
  local v
  v=$(level $((OX + $3 * SCALE + SCALE / 2)) $((OY + $2 * SCALE + SCALE / 2)))
  is "$v" "$4" && pass "$1" || fail "$1: frame pixel ($2, $3) has level $v, want $4"
}

# LCD pixel (y, x) is frame pixel (65 + y, 114 + x) on the TI-83.
frame_lcd() { expect "$1" $((65 + $2)) $((114 + $3)) "$4"; }

check_picture() {  # label
  shoot || { fail "$1: screenshot"; return; }
  frame_lcd "$1: top-left quadrant dark" 10 10 dark
  frame_lcd "$1: its last pixel dark" 31 47 dark
  frame_lcd "$1: right of it clear" 10 48 light
  frame_lcd "$1: below it clear" 32 10 light
  frame_lcd "$1: bottom-right pixel dark" 63 95 dark
  frame_lcd "$1: its neighbour clear" 63 94 light
  expect "$1: LCD frame light" 63 112 light
  expect "$1: outside the frame black" 62 112 black
  expect "$1: right of the frame black" 100 212 black
}

if part frame; then
# --- the picture, keys, snapshot, F11 ---------------------------------------------------------------
start_frame
[ "${WIDTH}x$HEIGHT" = 640x421 ] && pass "-frame: the whole frame at 2x below the menu bar" || fail "-frame: ${WIDTH}x$HEIGHT, want 640x421"
check_picture "-frame, cold start"

# Enter, keypad +, W, slash and Backspace: group 1 bits 0, 1, 2, 4, 6 (columns 71, 70, 69, 67, 65).
xdotool keydown Return KP_Add w slash BackSpace
sleep 0.8
shoot
for c in 71 70 69 67 65; do frame_lcd "held key shows at column $c" 48 "$c" dark; done
for c in 68 66 64; do frame_lcd "no key at column $c" 48 "$c" light; done
xdotool keyup Return KP_Add w slash BackSpace
sleep 0.8
shoot
frame_lcd "released keys fade out" 48 71 light

# A key held while the window loses the focus is released: its key-up goes to the other window.
mkdir other && cp ti83.rom other/
(cd other && exec "$ZELKORA" 83 -frame > /dev/null 2>&1) &
OTHER_PID=$!
OTHER_WID=$(timeout 10 xdotool search --sync --name "$(title_of 83)" | grep -v "^$WID\$" | head -1)
xdotool keydown Return
sleep 0.5
xdotool windowfocus --sync "$OTHER_WID"
xdotool windowraise "$WID"  # in sight again, without the focus
sleep 0.8
shoot
frame_lcd "a key held when the focus leaves is released" 48 71 light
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
start_frame
check_picture "-frame, restored from the image"
kill -TERM "$ZELKORA_PID"
wait_exit
[ "$status" = 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && pass "SIGTERM in the window saves and leaves" || fail "SIGTERM: status $status, stdout: $(cat out.txt)"

# --- the X server goes away under the window: the calculator is kept as at a signal ---------------
# (Xlib would end the process at once: no image, the GIF unfinished, the lock left behind.)
rm -f image.83
start_frame
xdotool key Scroll_Lock
said '^Recording the LCD to ' || fail "Scroll Lock: no recording started; stdout: $(cat out.txt)"
sleep 0.5
stop_xvfb
wait_exit
[ "$status" = 0 ] && grep -q '^RAM image saved to: image.83$' out.txt \
  && grep -q '^zelkora: the display went away' err.txt \
  && pass "the display gone: says so, saves and leaves" \
  || fail "the display gone: status $status, stdout: $(cat out.txt), stderr: $(cat err.txt)"
[ -f image.83 ] && [ "$(stat -c %s image.83)" -eq 33580 ] \
  && pass "the display gone: a whole image" || fail "the display gone: no 33580-byte image.83"
gif=$(sed -n 's/^Recording written to \(.*\): .*/\1/p' out.txt)
[ -n "$gif" ] && [ "$(head -c 6 "$gif")" = GIF89a ] && [ "$(tail -c 1 "$gif" | od -An -tx1 | tr -d ' ')" = 3b ] \
  && pass "the display gone: the GIF finished" || fail "the display gone: no finished GIF; stdout: $(cat out.txt)"
ls -a | grep -q '^\.zelkora-.*\.lock$' && fail "the display gone: the image's lock file is left" \
  || pass "the display gone: no lock file left"

fi

finish
