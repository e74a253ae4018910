#!/usr/bin/env bash
# The ways out of the real program in a real window on a virtual X server, each with a key
# recording running: F11, Alt+Q and SIGTERM print the same lines in the same order (the
# recording's end, then the image saved) with status 0; F12 ends the recording, then says the
# image is not saved. Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   leave_window_test.sh ZELKORA TI83.ROM
set -uo pipefail

ZELKORA=$(readlink -f "$1")
ROM=$(readlink -f "$2")
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir
start_xvfb

# A fresh start in the same folder each time, a key recording begun by Caps Lock, then `leave`
# (a command line); what it printed in out-NAME.txt, its status in status-NAME.
recorded_then() {  # name leave...
  local name=$1
  shift
  rm -f image.83 record-*
  "$ZELKORA" 83 -rom "$ROM" > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window "$(title_of 83)"
  sleep 0.5
  xdotool keydown Caps_Lock
  sleep 0.1
  xdotool keyup Caps_Lock
  said '^Recording the keys to ' || fail "$name: Caps Lock started no recording; stdout: $(cat out.txt)"
  "$@"
  wait_exit
  mv out.txt "out-$name.txt"
  echo "$status" > "status-$name"
}

recorded_then F11 xdotool key F11
recorded_then Alt+Q xdotool key alt+q
recorded_then SIGTERM eval 'kill -TERM $ZELKORA_PID'
recorded_then F12 xdotool key F12

# The recording's lines, then the image's.
[ "$(cat status-F11)" = 0 ] && [ "$(sed -n 2p out-F11.txt)" = "Recorded record-0001.txt; replay it with:" ] \
  && [ "$(tail -1 out-F11.txt)" = "RAM image saved to: image.83" ] && [ "$(wc -l < out-F11.txt)" = 4 ] \
  && pass "F11: the recording ends, then the image is saved" \
  || fail "F11: status $(cat status-F11), stdout: $(cat out-F11.txt)"
for way in Alt+Q SIGTERM; do
  [ "$(cat "status-$way")" = 0 ] && cmp -s out-F11.txt "out-$way.txt" \
    && pass "$way prints what F11 prints, in its order" \
    || fail "$way: status $(cat "status-$way"), stdout: $(cat "out-$way.txt"); F11's: $(cat out-F11.txt)"
done
[ "$(cat status-F12)" = 0 ] && [ "$(head -3 out-F12.txt)" = "$(head -3 out-F11.txt)" ] \
  && [ "$(tail -1 out-F12.txt)" = "RAM image not saved" ] && [ "$(wc -l < out-F12.txt)" = 4 ] \
  && pass "F12: the recording ends, then the image is not saved" \
  || fail "F12: status $(cat status-F12), stdout: $(cat out-F12.txt)"

finish
