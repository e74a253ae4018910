#!/usr/bin/env bash
# A recording made in the real window on a virtual X server and played back as a script: Caps
# Lock starts it (the title says so), 7 x 6 ENTER is typed on the PC keyboard, Caps Lock stops
# it. The recording lies beside the RAM image (run/record-0001.txt with the image it started
# from, run/record-0001.83, and the LCD it ended on, run/record-0001.lcd); the replay command it
# names passes its closing expect-lcd, and that LCD shows 42 as a scripted 7 x 6 does. A
# recording with another key fails its replay.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   record_window.sh ZELKORA TI83.ROM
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
mkdir run

tap() {  # keys: each held long enough for a keypad scan (1/120 s) to see it
  for k in "$@"; do
    xdotool keydown "$k"
    sleep 0.08
    xdotool keyup "$k"
    sleep 0.15
  done
}

# Started by a relative name: the replay, which first goes into run/, names it absolutely.
"$(realpath --relative-to=. "$ZELKORA")" run/image.83 -rom "$ROM" > out.txt 2> err.txt &
ZELKORA_PID=$!
focus_window "$(title_of 83)"
sleep 1

tap Caps_Lock
if timeout 5 xdotool search --sync --name '^Zelkora TI-83 - recording to run/record-0001.txt \(Caps Lock stops\)$' \
    > /dev/null; then
  pass "Caps Lock starts a recording and the title says so"
else
  fail "no recording title; stdout: $(cat out.txt), stderr: $(cat err.txt)"
fi
tap 7 KP_Multiply 6 Return
sleep 0.5
tap Caps_Lock
timeout 5 xdotool search --sync --name "$(title_of 83)" > /dev/null \
  && pass "Caps Lock stops it and the title is plain again" || fail "the title still shows the recording"
tap F12
wait_exit
[ "$status" = 0 ] || fail "F12: status $status, stderr: $(cat err.txt)"

replay="cd run && $ZELKORA record-0001.83 -rom $ROM -script record-0001.txt"
grep -qxF "Recorded run/record-0001.txt; replay it with:" out.txt && grep -qxF "  $replay" out.txt \
  && pass "the terminal names the recording and its replay" || fail "stdout: $(cat out.txt)"
[ "$(stat -c %s run/record-0001.83)" = 33580 ] && pass "the RAM image of the start is beside it" \
  || fail "run/record-0001.83: $(ls -l run)"
grep -qxF "#   $replay" run/record-0001.txt && pass "the script's head says how to replay it" \
  || fail "head: $(head -5 run/record-0001.txt)"
keys=$(grep -E '^(hold|release) ' run/record-0001.txt | tr '\n' ' ')
[ "$keys" = "hold 7 release 7 hold MUL release MUL hold 6 release 6 hold ENTER release ENTER " ] \
  && pass "the keys are recorded by their calculator names" || fail "keys: $keys"
[ "$(tail -1 run/record-0001.txt)" = "expect-lcd record-0001.lcd" ] && pass "it ends expecting its LCD" \
  || fail "last line: $(tail -1 run/record-0001.txt)"

# The replay, by the command the recording names.
(eval "$replay") > replay.txt 2>&1
status=$?
[ "$status" = 0 ] && pass "the replay ends on the recorded LCD" || fail "replay: status $status: $(cat replay.txt)"

# Below the status line (whose ticks ran on the window's clock) the LCD is that of 7 x 6.
printf 'wait 1s\ntype 7*6\npress ENTER\nwait 250ms\nlcd\n' | "$ZELKORA" 83 -rom "$ROM" -script - > scripted.txt
[ "$(tail -n +9 run/record-0001.lcd)" = "$(tail -n +9 scripted.txt)" ] && pass "the recorded LCD shows 42" \
  || { fail "the recorded LCD:"; cat run/record-0001.lcd; echo "a scripted 7 x 6:"; cat scripted.txt; }

# The replay does compare: 5 in place of 6 ends on another LCD.
sed 's/^\(hold\|release\) 6$/\1 5/' run/record-0001.txt > run/record-0001-5.txt
(cd run && "$ZELKORA" record-0001.83 -rom "$ROM" -script record-0001-5.txt) > wrong.txt 2>&1
status=$?
[ "$status" = 1 ] && grep -q 'expect-lcd: the LCD differs from record-0001.lcd' wrong.txt \
  && pass "a replay with another key fails" || fail "altered replay: status $status: $(head -3 wrong.txt)"

finish
