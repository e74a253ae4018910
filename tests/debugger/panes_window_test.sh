#!/usr/bin/env bash
# The debugger's panes in the real program and window on a virtual X server, on the project's
# own TI-83 firmware with its symbols: -debugger opens them beside the calculator, stopped at
# the boot entry with that line marked; the step key moves the mark to the next instruction;
# Alt+J and "main" put the main loop in view, a click in its line's margin sets a breakpoint
# (its dot shows), Alt+C runs the firmware until it stops there; End then opens the terminal
# monitor, which lists the breakpoint the click set and shows PC at main; X leaves.
# With ZELKORA_SCREENSHOT=file.png the window stopped at main is written there.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   panes_window_test.sh ZELKORA TI83.ROM
set -uo pipefail

ZELKORA=$1
ROM=$2
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools xwd convert

ZELKORA_PID=
kill_at_exit ZELKORA_PID
AT_EXIT='exec 3>&- 2> /dev/null'
suppress_x_leaks
make_work_dir
start_xvfb

# The panes' colours (debugger/panes.cpp): the line at PC, the line of the cursor, the margin
# where a click sets a breakpoint, a breakpoint's dot.
PC_LINE='150 110 20'
CURSOR_LINE='40 70 130'
MARGIN='40 40 46'
BREAK_DOT='230 60 60'

STOPPED='^Zelkora TI-83 - stopped in the debugger \(Alt\+C continues\)$'
MONITOR='^Zelkora TI-83 - monitor active \(type in the terminal\)$'

# The box (x0 y0 x1 y1) of the window's pixels of a colour in the last shot, right of the
# calculator (in the panes); empty when there are none.
box_of() {  # "r g b"
  local box
  box=$(convert -size "${WIDTH}x$HEIGHT" -depth 8 rgb:shot.rgb -crop "+$CALC_W+0" +repage \
    -fill black +opaque "rgb(${1// /,})" -format '%@' info: 2> /dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] || return 0
  local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=$((BASH_REMATCH[3] + CALC_W)) y=${BASH_REMATCH[4]}
  echo "$x $y $((x + w - 1)) $((y + h - 1))"
}

# A hash of the calculator's part of the window in the last shot, left of the panes.
calculator_hash() {
  convert -size "${WIDTH}x$HEIGHT" -depth 8 rgb:shot.rgb -crop "${CALC_W}x$HEIGHT+0+0" -format '%#' info:
}

# Shots until the line at PC is at row y (up to 10 seconds); PC_BOX is where it is.
pc_at() {  # y
  local i
  for i in $(seq 50); do
    shoot
    PC_BOX=$(box_of "$PC_LINE")
    [ -n "$PC_BOX" ] && [ "$(echo "$PC_BOX" | cut -d' ' -f2)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}

cp "$ROM" ti83.rom
SYMBOLS=${ROM%.rom}.sym
MAIN=$(awk '$1 == "main:" { v = $3; sub(/H$/, "", v); print substr(v, length(v) - 3) }' "$SYMBOLS")

mkfifo terminal
"$ZELKORA" 83 -symbols "$SYMBOLS" -debugger < terminal > out.txt 2> err.txt &
ZELKORA_PID=$!
exec 3> terminal

focus_window "$STOPPED"
pass "-debugger: the window opens stopped in the debugger"
# The TI-83 is 300 pixels wide at its least scale with the keypad; the panes lie right of it.
CALC_W=300
sleep 0.5
shoot
read -r X0 Y0 X1 Y1 <<< "$(box_of "$PC_LINE")"
if [ -n "${Y0:-}" ] && [ "$WIDTH" -gt $((CALC_W + 320)) ]; then
  pass "the panes beside the calculator mark the instruction at PC"
else
  fail "no line marked at PC in the panes (window ${WIDTH}x$HEIGHT)"
  finish
fi
LINE_H=$((Y1 - Y0 + 1))

# Step: the mark goes one line down, to the next instruction (ld a,16h; out (04h),a).
xdotool key alt+i
pc_at $((Y0 + LINE_H)) && pass "Alt+I steps: PC moves to the next instruction" \
  || fail "Alt+I: the line at PC is at $PC_BOX, not at row $((Y0 + LINE_H))"

# Go to main, and a click in the margin of its line.
xdotool key alt+j
sleep 0.3
xdotool type main
xdotool key Return
sleep 0.5
shoot
read -r _ CY0 _ CY1 <<< "$(box_of "$CURSOR_LINE")"
read -r MX0 _ MX1 _ <<< "$(box_of "$MARGIN")"
if [ -z "${CY0:-}" ] || [ -z "${MX0:-}" ]; then
  fail "Alt+J main: no cursor line or no margin in the code pane"
  finish
fi
pass "Alt+J, main, Enter: the main loop's line is in view under the cursor"
xdotool mousemove --window "$WID" $(((MX0 + MX1) / 2)) $(((CY0 + CY1) / 2)) click 1
sleep 0.5
shoot
DOT=$(box_of "$BREAK_DOT")
[ -n "$DOT" ] && [ "$(echo "$DOT" | cut -d' ' -f2)" -ge "$CY0" ] && [ "$(echo "$DOT" | cut -d' ' -f4)" -le "$CY1" ] \
  && pass "a click in the margin sets a breakpoint: its dot is on main's line" \
  || fail "no breakpoint dot on main's line (dot at '$DOT', line $CY0-$CY1)"

# Continue: the firmware boots (its LCD is drawn) and stops again, at its main loop, the mark on
# main's line.
BLANK=$(calculator_hash)
xdotool key alt+c
booted=
for _ in $(seq 100); do
  shoot
  [ "$(calculator_hash)" != "$BLANK" ] && { booted=1; break; }
  sleep 0.1
done
[ -n "$booted" ] && title_is "$STOPPED" 10 && pc_at "$CY0" \
  && pass "Alt+C: the firmware runs and stops at the breakpoint" \
  || fail "Alt+C: no stop at main (booted: ${booted:-no}; PC line at '$PC_BOX', main's line at $CY0)"
[ -n "${ZELKORA_SCREENSHOT:-}" ] && convert xwd:shot.xwd "$ZELKORA_SCREENSHOT"

# The other face: the monitor in the terminal knows the breakpoint the click set, and PC.
xdotool key End
title_is "$MONITOR" && pass "End: the monitor opens in the terminal" || fail "End: no monitor"
echo "b" >&3
echo "d" >&3
said "^Break 1: exec $MAIN main\$" && pass "the monitor lists the breakpoint set in the panes" \
  || fail "the monitor's B; stdout: $(cat out.txt)"
said "PC :$MAIN " && pass "the monitor shows PC at main ($MAIN)" || fail "the monitor's D; stdout: $(cat out.txt)"
echo "x" >&3
wait_exit
[ "$status" = 0 ] && pass "X leaves" || fail "X: status $status"

[ "$failures" -eq 0 ] || echo "stderr: $(cat err.txt)"
finish
