#!/usr/bin/env bash
# The monitor's files in the real program with a real window on a virtual X server: L refuses
# a FIFO, a device and a file too long for a symbol file at once, Y refuses a FIFO (a trace
# into it would stop the calculator whenever nobody reads), a trace into a full device says
# that it failed, and SIGTERM while the monitor waits saves and ends the program.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   monitor_files_window_test.sh ZELKORA TI83.ROM
set -uo pipefail

ZELKORA=$1
ROM=$2
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool

ZELKORA_PID=
kill_at_exit ZELKORA_PID
AT_EXIT='exec 3>&- 2> /dev/null'  # the end of the terminal's input, before the kill
suppress_x_leaks
make_work_dir
start_xvfb

MONITOR='^Zelkora TI-83 - monitor active \(type in the terminal\)$'

cp "$ROM" ti83.rom
mkfifo terminal pipe.sym
truncate -s 17M big.sym
"$ZELKORA" 83 < terminal > out.txt 2> err.txt &
ZELKORA_PID=$!
exec 3> terminal
focus_window "$(title_of 83)"
sleep 0.5

xdotool keydown End
sleep 0.2
xdotool keyup End
title_is "$MONITOR" || fail "End: no monitor"

# A command typed in the terminal, and the line the monitor must answer it with.
answers() {  # command grep-pattern what-it-shows
  echo "$1" >&3
  said "$2" && pass "$3" || fail "$1; stdout: $(tail -n 12 out.txt)"
}

# --- L: symbol files ---------------------------------------------------------------------------
answers "l pipe.sym" '^cannot read pipe.sym: not a regular file but a FIFO$' "L on a FIFO is refused at once"
answers "l /dev/zero" '^cannot read /dev/zero: not a regular file but a character device$' \
  "L on a device is refused"
answers "l big.sym" \
  '^cannot read big.sym: 17825792 bytes long, too long for a symbol file (at most 16777216 bytes)$' \
  "L on a file of 17 MB is refused as too long"

# --- Y: the trace ------------------------------------------------------------------------------
answers "y pipe.sym" '^Trace not started: could not open pipe.sym: not a regular file but a FIFO$' \
  "Y into a FIFO is refused at once"
echo "y /dev/full" >&3
answers "t 5" \
  '^Trace stopped: /dev/full is incomplete (5 instructions): the write failed: No space left on device$' \
  "a trace into a full device says that its writes failed"
answers "y" '^No trace is running (Y file starts one)$' "Y then: the failed trace is over"
grep -q 'written to /dev/full' out.txt && fail "the failed trace was reported as written"

# --- a signal while the monitor waits ------------------------------------------------------------
title_is "$MONITOR" || fail "the monitor is not open after the steps"
kill -TERM "$ZELKORA_PID"
wait_exit
[ "$status" = 0 ] && [ "$(tail -n 1 out.txt)" = "RAM image saved to: image.83" ] \
  && pass "SIGTERM in the monitor saves and ends the program" || fail "SIGTERM: status $status, stdout: $(tail -n 3 out.txt)"

[ "$failures" -eq 0 ] || echo "stderr: $(cat err.txt)"
finish
