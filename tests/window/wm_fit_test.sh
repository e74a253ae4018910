#!/usr/bin/env bash
# The window under a real window manager (openbox): for each of the four calculators on
# Zelkora's firmware, at 800 x 600, 1366 x 768 and 1920 x 1080, the window with its frame lies
# inside the screen and centred from the moment it appears, and again after Alt+K (the keypad
# off and on) and Alt+D (the debugger's panes beside it, and away); so does a TI-83 started in
# the debugger (-debugger), whose panes show every button they show on the largest screen, whole
# (none cut at an edge or left out). Exit 77 (skipped) when Xvfb, xdotool, openbox or xprop is
# missing.
#
#   wm_fit_test.sh ZELKORA FIRMWARE_DIR
set -uo pipefail

ZELKORA=$(readlink -f "$1")
FIRMWARE=$(readlink -f "$2")
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool openbox xprop xwininfo

ZELKORA_PID=
BUTTONS_800= BUTTONS_1366= BUTTONS_1920=
kill_at_exit ZELKORA_PID
AT_EXIT='exec 3>&- 2> /dev/null'
suppress_x_leaks
make_work_dir
export SDL_AUDIODRIVER=dummy

# The frame around the window WID: FX, FY, FW, FH (the window's inside and the window
# manager's _NET_FRAME_EXTENTS: left, right, top, bottom).
frame() {
  local info ax ay w h l r t b
  info=$(xwininfo -id "$WID") || return 1
  ax=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$info")
  ay=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$info")
  w=$(awk '/^ *Width:/ { print $2 }' <<< "$info")
  h=$(awk '/^ *Height:/ { print $2 }' <<< "$info")
  read -r l r t b <<< "$(xprop -id "$WID" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')"
  [ -n "$b" ] || return 1
  FX=$((ax - l)) FY=$((ay - t)) FW=$((w + l + r)) FH=$((h + t + b)) INNER="${w}x$h"
}

# The frame inside the screen SW x SH and centred on it (to a pixel, as halves round).
fits_centred() {
  frame || return 1
  local cx=$(((SW - FW) / 2)) cy=$(((SH - FH) / 2))
  [ "$FX" -ge 0 ] && [ "$FY" -ge 0 ] && [ $((FX + FW)) -le "$SW" ] && [ $((FY + FH)) -le "$SH" ] \
    && [ $((FX - cx)) -ge -1 ] && [ $((FX - cx)) -le 1 ] && [ $((FY - cy)) -ge -1 ] && [ $((FY - cy)) -le 1 ]
}
where() { echo "frame ${FW}x$FH at $FX,$FY (window $INNER) on ${SW}x$SH"; }

# The sizes of the ImGui buttons (and the combo boxes' arrows) the window shows, by their colour
# in the dark style over a pane, sorted: "18x18 21x18 28x18 ...".
BUTTON='srgb(35,69,109)'
buttons() {
  shoot
  convert -size "${WIDTH}x$HEIGHT" -depth 8 rgb:shot.rgb -fill black +opaque "$BUTTON" \
    -fill white -opaque "$BUTTON" -define connected-components:verbose=true \
    -define connected-components:area-threshold=30 -connected-components 8 null: 2> /dev/null |
    awk '$NF == "srgb(255,255,255)" { sub(/\+.*/, "", $2); print $2 }' | sort | tr '\n' ' '
}

# Up to 10 seconds for the window's inside to change from $1 and then to fit, centred.
settles_from() {  # size-before
  local i
  for i in $(seq 100); do
    frame && [ "$INNER" != "$1" ] && break
    sleep 0.1
  done
  sleep 0.3  # the window manager's move after the resize
  for i in $(seq 30); do
    fits_centred && return 0
    sleep 0.1
  done
  return 1
}

alt() {  # letter
  local before
  frame
  before=$INNER
  xdotool key --window "$WID" "alt+$1"
  settles_from "$before"
}

for screen in 800x600 1366x768 1920x1080; do
  SW=${screen%x*} SH=${screen#*x}
  start_xvfb "$screen"
  start_window_manager
  for model in 82 83 85 86; do
    rm -f "image.$model" terminal && mkfifo terminal
    "$ZELKORA" "$model" -rom "$FIRMWARE/ti$model.rom" < terminal > out.txt 2> err.txt &
    ZELKORA_PID=$!
    exec 3> terminal
    WID=$(timeout 10 xdotool search --sync --name "$(title_of "$model")" | head -1)
    [ -n "$WID" ] || { fail "TI-$model on $screen: no window; stderr: $(cat err.txt)"; continue; }
    # As it first appears, before anything could have moved it.
    for _ in $(seq 50); do frame && break; sleep 0.05; done
    first="$FW $FH $FX $FY"
    fits_centred && pass "TI-$model on $screen: the first frame fits, centred ($(where))" \
      || fail "TI-$model on $screen, as it appears: $(where)"
    sleep 0.5
    frame
    [ "$FW $FH $FX $FY" = "$first" ] && pass "TI-$model on $screen: not resized or moved after it appeared" \
      || fail "TI-$model on $screen: it first was $first, then $(where)"
    xdotool windowfocus --sync "$WID" 2> /dev/null
    alt k && pass "TI-$model on $screen: Alt+K, the LCD alone, centred ($(where))" \
      || fail "TI-$model on $screen after Alt+K: $(where)"
    alt k && pass "TI-$model on $screen: Alt+K again, the keypad back, centred ($(where))" \
      || fail "TI-$model on $screen after Alt+K twice: $(where)"
    alt d && pass "TI-$model on $screen: Alt+D, with the debugger's panes, centred ($(where))" \
      || fail "TI-$model on $screen after Alt+D: $(where)"
    alt d && pass "TI-$model on $screen: Alt+D again, back to its size, centred ($(where))" \
      || fail "TI-$model on $screen after Alt+D twice: $(where)"
    exec 3>&-
    kill -TERM "$ZELKORA_PID" 2> /dev/null
    wait_exit
  done
  # Started in the debugger: the panes beside the calculator from the first frame.
  rm -f image.83 terminal && mkfifo terminal
  "$ZELKORA" 83 -rom "$FIRMWARE/ti83.rom" -debugger < terminal > out.txt 2> err.txt &
  ZELKORA_PID=$!
  exec 3> terminal
  WID=$(timeout 10 xdotool search --sync --name '^Zelkora TI-83 - stopped in the debugger' | head -1)
  if [ -n "$WID" ]; then
    for _ in $(seq 50); do frame && break; sleep 0.05; done
    fits_centred && pass "TI-83 -debugger on $screen: the first frame fits, centred ($(where))" \
      || fail "TI-83 -debugger on $screen: $(where)"
    sleep 0.5
    eval "BUTTONS_${SW}=\$(buttons)"
  else
    fail "TI-83 -debugger on $screen: no window; stderr: $(cat err.txt)"
  fi
  exec 3>&-
  kill -TERM "$ZELKORA_PID" 2> /dev/null
  wait_exit
  stop_window_manager
  stop_xvfb
done

# The same buttons, as large, at 800 x 600 and 1366 x 768 as on the largest screen.
[ -n "$BUTTONS_1920" ] && [ "$(wc -w <<< "$BUTTONS_1920")" -ge 8 ] \
  || fail "the panes' buttons on 1920x1080 not found: '$BUTTONS_1920'"
for w in 800 1366; do
  shown=BUTTONS_$w
  [ "${!shown}" = "$BUTTONS_1920" ] \
    && pass "TI-83 -debugger at width $w: every button of the panes whole (${!shown})" \
    || fail "TI-83 -debugger at width $w: buttons '${!shown}', on 1920x1080 '$BUTTONS_1920'"
done

finish
