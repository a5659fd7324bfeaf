#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the sanitizer build (ASan + UBSan), which also
# replays each fuzz target's seeds and regression inputs once (no open-ended fuzzing; the "fuzz"
# preset builds the targets with libFuzzer for that). Each step's time is printed after it.
set -euo pipefail
cd "$(dirname "$0")/.."
step() {
  local start=$SECONDS
  "$@"
  echo "run-tests: '$*' took $((SECONDS - start)) s"
}
step tools/setup-deps.sh
tools/check-platform-wall.sh
jobs=$(nproc)
step cmake --preset default
step cmake --build --preset default -j "$jobs"
step ctest --preset default -j "$jobs"
step cmake --preset asan
step cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 step ctest --preset asan -j "$jobs"
