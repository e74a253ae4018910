#!/usr/bin/env bash
# The monitor in the real program with a real window on a virtual X server: End in the window
# stops the calculator and the title says that the terminal now takes the commands; Q gives
# the window and the keyboard back, so End opens the monitor again; X leaves without saving.
# Exit 77 (skipped) when xvfb-run or xdotool is missing.
#
#   monitor_window_test.sh ZELKORA TI83.ROM
set -uo pipefail

ZELKORA=$1
ROM=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${MONITOR_TEST_UNDER_X:-}" ]; then
  MONITOR_TEST_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    bash "$0" "$@"
fi

# X libraries keep a little memory to the end of the program; that is theirs, not a leak here.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp"

WORK=$(mktemp -d)
ZELKORA_PID=
cleanup() {
  exec 3>&- 2> /dev/null
  [ -n "$ZELKORA_PID" ] && kill "$ZELKORA_PID" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

NORMAL='^Zelkora TI-83$'
MONITOR='^Zelkora TI-83 - monitor active \(type in the terminal\)$'
title_is() { timeout 5 xdotool search --sync --name "$1" > /dev/null 2>&1; }

# End held for a moment, as a person presses it.
press_end() {
  xdotool keydown End
  sleep 0.2
  xdotool keyup End
}

cd "$WORK" || exit 1
cp "$ROM" ti83.rom
ROM_0=$(od -An -tx1 -N1 ti83.rom | tr -d ' ' | tr a-f A-F)

# The terminal is a pipe held open here, so the monitor's input never ends by itself.
mkfifo terminal
"$ZELKORA" 83 < terminal > out.txt 2> err.txt &
ZELKORA_PID=$!
exec 3> terminal

WID=$(timeout 10 xdotool search --sync --name "$NORMAL" | head -1)
[ -n "$WID" ] || { echo "FAIL: no window appeared; stderr: $(cat err.txt)"; exit 1; }
xdotool windowfocus --sync "$WID"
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
echo "x" >&3
for _ in $(seq 50); do
  kill -0 "$ZELKORA_PID" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$ZELKORA_PID" 2> /dev/null; then
  fail "X: the program is still running"
else
  wait "$ZELKORA_PID"
  status=$?
  ZELKORA_PID=
  [ "$status" -eq 0 ] && [ "$(tail -n 1 out.txt)" = ": RAM image not saved" ] && [ ! -e image.83 ] \
    && pass "X leaves without saving" || fail "X: status $status, stdout: $(cat out.txt)"
fi

[ "$failures" -eq 0 ] || { echo "stderr: $(cat err.txt)"; exit 1; }
