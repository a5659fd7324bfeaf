#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the sanitizer build (ASan + UBSan), which also
# replays each fuzz target's seeds and regression inputs once (no open-ended fuzzing; the "fuzz"
# preset builds the targets with libFuzzer for that).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh
tools/check-platform-wall.sh
jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"
