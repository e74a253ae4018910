#!/usr/bin/env bash
# paired.sh: how much faster one revision is than another, on one benchmark, on this machine.
#
# Builds both revisions the same way (the project's default build, tests off) in trees of
# their own, then runs the benchmark N times on each, alternating the two builds (old-new,
# new-old, ...) so that a change in the machine's load hits both alike. It prints every run's
# figure and, at the end, the medians and the median of the per-pair ratios new/old.
#
#   bench/paired.sh [options] OLD NEW TARGET [ARGS...]
#
#   OLD, NEW   git revisions (a hash, a branch, HEAD~2, ...); "." is the working tree as it is
#              now, uncommitted changes included
#   TARGET     the benchmark's CMake target (bench_core, bench_machine, bench_firmware, ...);
#              it is run from its build folder with ARGS
#   -n RUNS    runs of each build (default 9)
#   -l REGEX   the output line that holds the figure (default 'T-states/s:', bench_core's);
#              the first line that matches is taken
#   -f FIELD   the figure's field in that line, counted by awk from 1 (default 2); a bigger
#              figure is a faster run
#   -j JOBS    build jobs (default 6)
#   -c         the figure is the host CPU time of the run (user + system, bash's `time`), as
#              runs per CPU second, in place of a figure the benchmark prints: the same fixed
#              work in both builds, and on a shared machine steadier than any wall-clock rate,
#              since time the run spends waiting for a CPU is not counted
#   -b TARGET  another target to build with it (repeatable), for a TARGET that needs one
#              (the program needs its firmware)
#
# Examples (the whole machine: bench_machine's busy TI-83, and the TI-83 firmware counting
# primes, unpaced):
#
#   bench/paired.sh fec1f91 HEAD bench_core 12000
#   bench/paired.sh -l '^TI-83:' -f 7 fec1f91 HEAD bench_machine 3000
#   bench/paired.sh -l '^TI-83 ' -f 4 fec1f91 HEAD bench_firmware 1 2400
#   bench/paired.sh -c -b firmware 73ba276 HEAD zelkora 83 -rom firmware/ti83.rom \
#       -script "$PWD/bench/script/primes.script"    (the program counting primes, CPU time)
#
# Builds of a commit are kept in ${PAIRED_DIR:-/tmp/zelkora-paired}/<hash> and reused; the
# working tree is built in .../worktree, incrementally.
set -euo pipefail

runs=9 line='T-states/s:' field=2 jobs=6 cpu=0 extra=()
usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while getopts 'n:l:f:j:cb:h' opt; do
  case $opt in
    c) cpu=1 ;;
    b) extra+=("$OPTARG") ;;
    n) runs=$OPTARG ;;
    l) line=$OPTARG ;;
    f) field=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || usage
old=$1 new=$2 target=$3
shift 3
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "paired.sh: -n wants a positive count, not '$runs'" >&2; exit 2; }
[[ $field =~ ^[1-9][0-9]*$ ]] || { echo "paired.sh: -f wants a field number, not '$field'" >&2; exit 2; }

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
store=${PAIRED_DIR:-/tmp/zelkora-paired}
mkdir -p "$store"

# The commit of revision $1 ("." stays ".").
resolve() {
  if [ "$1" = . ]; then
    echo .
  else
    git -C "$repo" rev-parse --verify --quiet "$1^{commit}" ||
      { echo "paired.sh: '$1' is not a revision of $repo" >&2; return 2; }
  fi
}
old_hash=$(resolve "$old") || exit 2
new_hash=$(resolve "$new") || exit 2

# Builds commit $1 (or "." for the working tree) and prints the folder of its build tree.
build() {
  local hash=$1 rev=$2 src dir
  if [ "$hash" = . ]; then
    src=$repo dir=$store/worktree
  else
    dir=$store/$hash src=$dir/src
    if [ ! -f "$src/CMakeLists.txt" ]; then
      # The revision's files alone (no worktree, so the repository keeps no trace of them).
      mkdir -p "$src"
      git -C "$repo" archive --format=tar "$hash" | tar -x -C "$src"
    fi
  fi
  mkdir -p "$dir/build"
  echo "== building $rev ($target) in $dir/build" >&2
  cmake -S "$src" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_TESTS=OFF \
    > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; exit 1; }
  cmake --build "$dir/build" -j "$jobs" --target "$target" "${extra[@]}" > "$dir/build.log" 2>&1 ||
    { tail -40 "$dir/build.log" >&2; exit 1; }
  echo "$dir/build"
}

# The folder of the target's binary in build tree $1.
binary() {
  local found
  found=$(find "$1" -type f -name "$target" -perm -u+x | head -1)
  [ -n "$found" ] || { echo "paired.sh: no binary '$target' in $1" >&2; exit 1; }
  echo "$found"
}

old_build=$(build "$old_hash" "$old") || exit 1
new_build=$(build "$new_hash" "$new") || exit 1
old_bin=$(binary "$old_build") || exit 1
new_bin=$(binary "$new_build") || exit 1

# Runs binary $1 once and prints its figure.
figure() {
  local bin=$1 out value
  shift
  if ((cpu)); then
    local TIMEFORMAT='%3U %3S' times
    times=$( { time (cd "$(dirname "$bin")" && "$bin" "$@" > /dev/null 2> "$store/cpu.err") ; } 2>&1 ) ||
      { cat "$store/cpu.err" >&2; exit 1; }
    awk '{ printf "%.4f\n", 1 / ($1 + $2) }' <<< "$times"
    return
  fi
  out=$(cd "$(dirname "$bin")" && "$bin" "$@" 2>&1) || { echo "$out" >&2; exit 1; }
  value=$(awk -v re="$line" -v f="$field" '$0 ~ re { print $f; exit }' <<< "$out")
  [[ $value =~ ^[0-9.eE+-]+$ ]] ||
    { echo "$out" >&2; echo "paired.sh: no figure in field $field of a line matching '$line'" >&2; exit 1; }
  echo "$value"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "paired: $target $* -- old $old, new $new, $runs runs each"
olds=() news=() ratios=()
for ((i = 1; i <= runs; i++)); do
  if ((i % 2)); then
    o=$(figure "$old_bin" "$@")
    n=$(figure "$new_bin" "$@")
  else
    n=$(figure "$new_bin" "$@")
    o=$(figure "$old_bin" "$@")
  fi
  r=$(awk -v o="$o" -v n="$n" 'BEGIN { printf "%.4f", n / o }')
  printf 'run %2d  old %-14s new %-14s new/old %s\n' "$i" "$o" "$n" "$r"
  olds+=("$o") news+=("$n") ratios+=("$r")
done
printf 'median  old %-14s new %-14s new/old %s (median of %d paired ratios)\n' \
  "$(printf '%s\n' "${olds[@]}" | median)" "$(printf '%s\n' "${news[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)" "$runs"
