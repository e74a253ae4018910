#!/usr/bin/env bash
# The menus on a dense display: under an X server of 96 and of 192 dpi (Xvfb -dpi, openbox on it
# where installed), and with the scale a desktop sets in GDK_SCALE, QT_SCALE_FACTOR or Xft.dpi,
# the menu bar (the window's height above the LCD) and its text's height grow with the display,
# the text rasterised at its size;
# so they do with the UI size the settings file keeps (View > UI size). The help overlay's text
# grows with the display and the UI size as the menus' does.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   dpi_test.sh ZELKORA FIRMWARE_DIR
set -uo pipefail

ZELKORA=$(readlink -f "$1")
FIRMWARE=$(readlink -f "$2")
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools xwd convert xwininfo

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir
export SDL_AUDIODRIVER=dummy
cp "$FIRMWARE/ti83.rom" ti83.rom
LCD_H=272  # the LCD alone at scale 4: 68 rows

# An X server of that size and those options, with a real window manager (openbox) where one is
# installed, as a desktop has; and its end.
start_desktop() {  # WIDTHxHEIGHT Xvfb-option...
  start_xvfb "$@"
  command -v openbox > /dev/null || return 0
  start_window_manager
}
stop_desktop() {
  stop_window_manager
  stop_xvfb
}

# The menu bar's height, BAR, and the height of the text in it, TEXT, with the program started
# in the environment given (a word NAME=VALUE each, or none).
measure() {  # [NAME=VALUE...]
  rm -f image.83
  env "$@" "$ZELKORA" 83 -nokeypad -scale 4 > out.txt 2> err.txt &
  ZELKORA_PID=$!
  WID=$(timeout 10 xdotool search --sync --name "$(title_of 83)" | head -1)
  [ -n "$WID" ] || { echo "FAIL: no window; stderr: $(cat err.txt)"; exit 1; }
  sleep 0.5
  window_size
  BAR=$((HEIGHT - LCD_H))
  local info x y
  info=$(xwininfo -id "$WID")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$info")
  xwd -root -silent | convert xwd:- -crop "${WIDTH}x$BAR+$x+$y" +repage -fuzz 20% -trim \
    -format '%h' info: > text.txt
  TEXT=$(cat text.txt)
  kill -TERM "$ZELKORA_PID"
  wait_exit
}

start_desktop 1024x768 -dpi 96 -noreset  # the resources stay between clients
measure
bar96=$BAR text96=$TEXT
[ "$bar96" = "$MENU_BAR" ] && pass "96 dpi: the menu bar is $MENU_BAR pixels" || fail "96 dpi: the bar is $bar96"
measure GDK_SCALE=2
[ "$BAR" = $((2 * bar96)) ] && pass "96 dpi with GDK_SCALE=2: the bar doubles ($BAR)" \
  || fail "GDK_SCALE=2: the bar is $BAR"
measure QT_SCALE_FACTOR=1.5
bar15=$BAR text15=$TEXT
[ "$BAR" -gt "$bar96" ] && [ "$BAR" -lt $((2 * bar96)) ] \
  && pass "96 dpi with QT_SCALE_FACTOR=1.5: the bar between ($BAR)" || fail "QT_SCALE_FACTOR=1.5: the bar is $BAR"
# The desktop's text resolution, as its settings write it into the X resources.
if command -v xrdb > /dev/null; then
  echo "Xft.dpi: 192" | xrdb -merge
  measure
  [ "$BAR" = $((2 * bar96)) ] && pass "96 dpi with Xft.dpi 192: the bar doubles ($BAR)" \
    || fail "Xft.dpi 192: the bar is $BAR"
  xrdb -remove
else
  echo "skipped: xrdb is missing (x11-xserver-utils), Xft.dpi untried"
fi
# The UI size the user chose (View > UI size, kept in the settings file) multiplies the display's:
# 200 % and 150 % draw the menus as a desktop scale of 2 and 1.5 does.
mkdir -p "$XDG_CONFIG_HOME/zelkora"
echo "ui_size = 200" > "$XDG_CONFIG_HOME/zelkora/settings"
measure
[ "$BAR" = $((2 * bar96)) ] && pass "96 dpi, UI size 200 %: the bar doubles ($BAR)" \
  || fail "96 dpi, UI size 200 %: the bar is $BAR, at 100 % $bar96"
echo "ui_size = 150" > "$XDG_CONFIG_HOME/zelkora/settings"
measure
[ "$BAR $TEXT" = "$bar15 $text15" ] \
  && pass "96 dpi, UI size 150 %: the bar and its text as with QT_SCALE_FACTOR=1.5 ($BAR, $TEXT)" \
  || fail "96 dpi, UI size 150 %: the bar $BAR, its text $TEXT; QT_SCALE_FACTOR=1.5 $bar15, $text15"
grep -qx 'ui_size = 150' "$XDG_CONFIG_HOME/zelkora/settings" \
  && pass "the UI size stays in the settings file" \
  || fail "the settings file after a run at 150 %: $(cat "$XDG_CONFIG_HOME/zelkora/settings")"
rm -f "$XDG_CONFIG_HOME/zelkora/settings"
stop_desktop

# The width of the help overlay's first heading ("TI-83 key: PC keys", in the 2nd labels' colour,
# DejaVu Sans Mono: as wide as its text is tall, by a constant), HELP_W, in the old frame view
# at scale 4 (1280 x 800, room for the help at more than one size).
HEADING='srgb(240,200,40)'
measure_help() {
  rm -f image.83
  "$ZELKORA" 83 -frame -scale 4 > out.txt 2> err.txt &
  ZELKORA_PID=$!
  WID=$(timeout 10 xdotool search --sync --name "$(title_of 83)" | head -1)
  [ -n "$WID" ] || { echo "FAIL: no window; stderr: $(cat err.txt)"; exit 1; }
  xdotool windowfocus --sync "$WID" key Pause
  sleep 0.5
  shoot
  HELP_W=$(convert -size "${WIDTH}x$HEIGHT" -depth 8 rgb:shot.rgb -fuzz 12% -fill black \
    +opaque "$HEADING" -trim -format '%w' info: 2> /dev/null)
  kill -TERM "$ZELKORA_PID"
  wait_exit
}

start_desktop 1920x1080 -dpi 96
measure_help
help96=$HELP_W
[ "${help96:-0}" -gt 50 ] && pass "96 dpi: the help's heading is $help96 pixels wide" \
  || fail "96 dpi: the help's heading not found ($help96)"
echo "ui_size = 200" > "$XDG_CONFIG_HOME/zelkora/settings"
measure_help
[ $((HELP_W * 10)) -ge $((help96 * 14)) ] \
  && pass "96 dpi, UI size 200 %: the help's text larger ($help96 -> $HELP_W pixels)" \
  || fail "96 dpi, UI size 200 %: the help's heading is $HELP_W pixels wide, at 100 % $help96"
rm -f "$XDG_CONFIG_HOME/zelkora/settings"
stop_desktop
start_desktop 1920x1080 -dpi 192
measure_help
[ $((HELP_W * 10)) -ge $((help96 * 14)) ] \
  && pass "192 dpi: the help's text larger ($help96 -> $HELP_W pixels)" \
  || fail "192 dpi: the help's heading is $HELP_W pixels wide, at 96 dpi $help96"
stop_desktop

start_desktop 1024x768 -dpi 192
measure
[ "$BAR" = $((2 * bar96)) ] && pass "192 dpi: the menu bar's height doubles ($BAR)" || fail "192 dpi: the bar is $BAR"
# The text drawn from a font rasterised at twice the size: twice as tall, to a pixel or two.
[ $((TEXT * 10)) -ge $((text96 * 18)) ] && [ $((TEXT * 10)) -le $((text96 * 22)) ] \
  && pass "192 dpi: the menu text is twice as tall ($text96 -> $TEXT pixels)" \
  || fail "192 dpi: the menu text is $TEXT pixels tall, at 96 dpi $text96"
measure GDK_SCALE=1
[ "$BAR" = "$bar96" ] && pass "192 dpi with GDK_SCALE=1: the user's scale wins ($BAR)" \
  || fail "192 dpi, GDK_SCALE=1: the bar is $BAR"
stop_desktop

finish
