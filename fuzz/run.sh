#!/usr/bin/env bash
# Builds the fuzz tree (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer),
# replays every input in fuzz/corpus, then fuzzes for a bounded time.
#   FUZZ_SECONDS  how long to fuzz after the replay (default 60)
#   FUZZ_BUILD    the build tree (default build-fuzz)
# New inputs go to $FUZZ_BUILD/corpus, crashes to $FUZZ_BUILD/artifacts/; copy a crash that
# has been fixed into fuzz/corpus/ so that the replay keeps checking it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD:-build-fuzz}
TIME=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELKORA_FUZZ=ON -DZELKORA_SANITIZE=ON > /dev/null
cmake --build "$BUILD" --target zelkora_fuzz -j "$(nproc)"

FUZZ="$BUILD/fuzz/zelkora_fuzz"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_AUDIODRIVER=dummy ZELKORA_VIDEO=headless

# Replay: each committed input once.
"$FUZZ" -timeout=20 fuzz/corpus/*

# Fuzz from the corpus, in a working copy of it.
mkdir -p "$BUILD/corpus" "$BUILD/artifacts"
cp -n fuzz/corpus/* "$BUILD/corpus/"
"$FUZZ" -max_total_time="$TIME" -max_len=8192 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$BUILD/artifacts/" "$BUILD/corpus"
