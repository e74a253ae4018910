#!/usr/bin/env bash
# idle_cpu.sh: the host CPU that an idle calculator with its window open costs, before and
# after. Both programs run Zelkora's TI-83 firmware waiting for a key in HALT at -speed 100,
# with the window open on a virtual X server; each run measures the CPU time that the program
# and the X server take over a stretch of wall-clock time, as per cent of one core. The two
# builds run alternately, in pairs, and the medians are compared.
#
#   bench/window/idle_cpu.sh [runs (default 5)] [seconds per run (default 10)]
#   BEFORE=<revision> (default fec1f91, the window that showed the whole frame 60 times a second)
#
# The build before is made once in a worktree of its own, kept as build/bench-before/zelkora;
# the build after is this tree's build/zelkora (make build first). Needs Xvfb and xdotool.
set -euo pipefail

RUNS=${1:-5}
SECONDS_PER_RUN=${2:-10}
BEFORE=${BEFORE:-fec1f91}
SETTLE=2  # seconds after the window appears, before the measurement starts

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
AFTER_BIN=$ROOT/build/zelkora
ROM=$ROOT/build/firmware/ti83.rom
BEFORE_DIR=$ROOT/build/bench-before
BEFORE_BIN=$BEFORE_DIR/zelkora-$BEFORE
for tool in Xvfb xdotool git cmake; do
  command -v "$tool" > /dev/null || { echo "idle_cpu: $tool is not installed" >&2; exit 1; }
done
[ -x "$AFTER_BIN" ] && [ -f "$ROM" ] || { echo "idle_cpu: build this tree first (make build)" >&2; exit 1; }

# --- the build before, in a worktree of its own --------------------------------------------------
if [ ! -x "$BEFORE_BIN" ]; then
  mkdir -p "$BEFORE_DIR"
  src=$(mktemp -d "$BEFORE_DIR/src.XXXXXX")
  echo "idle_cpu: building $BEFORE in a worktree at $src"
  git -C "$ROOT" worktree add --detach "$src" "$BEFORE" > /dev/null
  cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_TESTS=OFF > /dev/null
  cmake --build "$src/build" --target zelkora -j "${JOBS:-6}" > /dev/null
  cp "$src/build/zelkora" "$BEFORE_BIN"
  git -C "$ROOT" worktree remove --force "$src"
fi

# --- a virtual X server and a scratch directory ------------------------------------------------------
WORK=$(mktemp -d)
XVFB_PID=
ZELKORA_PID=
cleanup() {
  [ -n "$ZELKORA_PID" ] && kill "$ZELKORA_PID" 2> /dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$WORK/display" > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && DISPLAY=":$(head -1 "$WORK/display")" xdotool getdisplaygeometry > /dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY=":$(head -1 "$WORK/display")"
export SDL_AUDIODRIVER=dummy

TICKS=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # user + system time of a process

# One run of a build: "program% xserver%" of one core over SECONDS_PER_RUN seconds.
measure() {  # binary
  rm -rf "$WORK/run" && mkdir "$WORK/run"
  (cd "$WORK/run" && exec "$1" 83 -rom "$ROM" -speed 100 > out.txt 2> err.txt) &
  ZELKORA_PID=$!
  timeout 10 xdotool search --sync --name '^Zelkora TI-83' > /dev/null || { echo "idle_cpu: no window from $1" >&2; exit 1; }
  sleep "$SETTLE"
  local p0 x0 t0 p1 x1 t1
  p0=$(cpu_ticks "$ZELKORA_PID") x0=$(cpu_ticks "$XVFB_PID") t0=$(date +%s%N)
  sleep "$SECONDS_PER_RUN"
  p1=$(cpu_ticks "$ZELKORA_PID") x1=$(cpu_ticks "$XVFB_PID") t1=$(date +%s%N)
  kill -TERM "$ZELKORA_PID"
  wait "$ZELKORA_PID" || true
  ZELKORA_PID=
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$TICKS" -v ns=$((t1 - t0)) \
    'BEGIN { s = ns / 1e9; printf "%.2f %.2f\n", 100 * p / hz / s, 100 * x / hz / s }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "idle_cpu: TI-83 firmware idle in HALT at -speed 100, window open under Xvfb 1024x768,"
echo "          $RUNS pairs of ${SECONDS_PER_RUN}s runs; % of one core (program, X server)"
printf '%-4s %-8s %10s %10s\n' run build program xserver
: > "$WORK/before" && : > "$WORK/after"
for run in $(seq "$RUNS"); do
  order="before after"
  [ $((run % 2)) -eq 0 ] && order="after before"
  for which in $order; do
    bin=$AFTER_BIN
    [ "$which" = before ] && bin=$BEFORE_BIN
    result=$(measure "$bin")
    echo "$result" >> "$WORK/$which"
    printf '%-4s %-8s %9s%% %9s%%\n' "$run" "$which" $result
  done
done

before_p=$(cut -d' ' -f1 "$WORK/before" | median) before_x=$(cut -d' ' -f2 "$WORK/before" | median)
after_p=$(cut -d' ' -f1 "$WORK/after" | median) after_x=$(cut -d' ' -f2 "$WORK/after" | median)
echo "medians:"
printf '     %-8s %9s%% %9s%%   (%s)\n' before "$before_p" "$before_x" "$BEFORE"
printf '     %-8s %9s%% %9s%%   (this tree)\n' after "$after_p" "$after_x"
awk -v b="$before_p" -v a="$after_p" -v bx="$before_x" -v ax="$after_x" 'BEGIN {
  printf "after / before: program %.2f, program and X server %.2f\n", (b > 0 ? a / b : 0), (b + bx > 0 ? (a + ax) / (b + bx) : 0) }'
