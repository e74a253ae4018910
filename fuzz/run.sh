#!/usr/bin/env bash
# Builds the fuzz tree (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer),
# replays every committed input of each target (fuzz/corpus/<target's corpus>), then fuzzes
# each target in turn, sharing the time between them.
#   FUZZ_SECONDS  how long to fuzz after the replays, all targets together (default 60)
#   FUZZ_BUILD    the build tree (default build-fuzz)
#   FUZZ_TARGETS  the corpora to run (default all: machine script symbols lcd_picture calc_file
#                 monitor link)
# New inputs go to $FUZZ_BUILD/corpus/<corpus>, crashes to $FUZZ_BUILD/artifacts/<corpus>/;
# copy a crash that has been fixed into fuzz/corpus/<corpus>/ so that the replay keeps
# checking it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD:-build-fuzz}
TIME=${FUZZ_SECONDS:-60}
read -r -a CORPORA <<< "${FUZZ_TARGETS:-machine script symbols lcd_picture calc_file monitor link}"

# Each corpus, its target and the longest input worth trying.
target_of() {
  case $1 in
    machine) echo "zelkora_fuzz 8192" ;;
    script) echo "zelkora_fuzz_script 4096" ;;
    symbols) echo "zelkora_fuzz_symbols 4096" ;;
    lcd_picture) echo "zelkora_fuzz_lcd_picture 16384" ;;
    calc_file) echo "zelkora_fuzz_calc_file 8192" ;;
    monitor) echo "zelkora_fuzz_monitor 2048" ;;
    link) echo "zelkora_fuzz_link 16" ;;
    *) echo "fuzz/run.sh: no corpus $1" >&2; exit 1 ;;
  esac
}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELKORA_FUZZ=ON -DZELKORA_SANITIZE=ON > /dev/null
cmake --build "$BUILD" --target fuzz_targets -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_AUDIODRIVER=dummy ZELKORA_VIDEO=headless

# Replay: each committed input once.
for corpus in "${CORPORA[@]}"; do
  read -r target _ <<< "$(target_of "$corpus")"
  echo "== replay fuzz/corpus/$corpus ($target)"
  "$BUILD/fuzz/$target" -timeout=20 fuzz/corpus/"$corpus"/*
done

# Fuzz from each corpus, in a working copy of it, for a share of the time.
SHARE=$(( TIME / ${#CORPORA[@]} ))
[ "$SHARE" -ge 1 ] || SHARE=1
for corpus in "${CORPORA[@]}"; do
  read -r target max_len <<< "$(target_of "$corpus")"
  echo "== fuzz $target for $SHARE s"
  mkdir -p "$BUILD/corpus/$corpus" "$BUILD/artifacts/$corpus"
  cp -n fuzz/corpus/"$corpus"/* "$BUILD/corpus/$corpus/"
  "$BUILD/fuzz/$target" -max_total_time="$SHARE" -max_len="$max_len" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$PWD/$BUILD/artifacts/$corpus/" "$BUILD/corpus/$corpus"
done
