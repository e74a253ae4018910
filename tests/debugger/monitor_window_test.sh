#!/usr/bin/env bash
# The monitor in the real program with a real window on a virtual X server: End in the window
# stops the calculator and the title says that the terminal now takes the commands; Q gives
# the window and the keyboard back, so End opens the monitor again; a breakpoint at the
# firmware's main loop stops the running calculator there and opens the monitor by itself, T
# steps, K and Q run on; X leaves without saving.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   monitor_window_test.sh ZELKORA TI83.ROM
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

NORMAL=$(title_of 83)
MONITOR='^Zelkora TI-83 - monitor active \(type in the terminal\)$'

# End held for a moment, as a person presses it.
press_end() {
  xdotool keydown End
  sleep 0.2
  xdotool keyup End
}

cp "$ROM" ti83.rom
# The main loop's address from the assembler's symbol file beside the ROM ("main EQU 0009DH").
MAIN=$(awk '$1 == "main:" { v = $3; sub(/H$/, "", v); print substr(v, length(v) - 3) }' "${ROM%.rom}.sym")
ROM_0=$(od -An -tx1 -N1 ti83.rom | tr -d ' ' | tr a-f A-F)

# The terminal is a pipe held open here, so the monitor's input never ends by itself.
mkfifo terminal
"$ZELKORA" 83 < terminal > out.txt 2> err.txt &
ZELKORA_PID=$!
exec 3> terminal

focus_window "$NORMAL"
sleep 0.5

press_end
title_is "$MONITOR" && pass "End: the title says the monitor is active" || fail "End: no monitor title"
echo "r 0" >&3
echo "q" >&3
title_is "$NORMAL" && pass "Q: the normal title is back" || fail "Q: the title stays"
sleep 0.3
grep -q '^AF :[0-9A-F]\{4\} BC :' out.txt && pass "entry shows the register dump" \
  || fail "no register dump; stdout: $(cat out.txt)"
grep -q "VALUE : 0x$ROM_0\$" out.txt && pass "r 0 reads the ROM's first byte ($ROM_0)" \
  || fail "r 0; stdout: $(cat out.txt)"

press_end
title_is "$MONITOR" && pass "after Q the keyboard works: End opens the monitor again" \
  || fail "End after Q: no monitor"

echo "b $MAIN" >&3
echo "g" >&3
said "^Break 1: exec $MAIN\$" && title_is "$MONITOR" \
  && pass "B $MAIN, G: the calculator stops at its main loop and the monitor opens" \
  || fail "no stop at $MAIN; stdout: $(cat out.txt)"
echo "t" >&3
said "^  $MAIN  76           halt\$" && pass "T steps the main loop's HALT" \
  || fail "T; stdout: $(cat out.txt)"
echo "k 1" >&3
echo "q" >&3
title_is "$NORMAL" && pass "K 1, Q: the calculator runs on" || fail "K and Q: the title stays"

press_end
title_is "$MONITOR" || fail "End after the breakpoint: no monitor"
echo "x" >&3
wait_exit
[ "$status" = 0 ] && [ "$(tail -n 1 out.txt)" = ": RAM image not saved" ] && [ ! -e image.83 ] \
  && pass "X leaves without saving" || fail "X: status $status, stdout: $(cat out.txt)"

[ "$failures" -eq 0 ] || echo "stderr: $(cat err.txt)"
finish
