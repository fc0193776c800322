#!/bin/sh
# Replays the seed corpus and every kept crash reproducer through the fuzz
# target, without libFuzzer, in a build of the program (by default the
# sanitizer build build-sanitize of tests/run.sh; configure one with
#   cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCLD_SANITIZE=ON).
# usage: tests/fuzz/replay.sh [build-dir] [more files or directories...]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-sanitize}
[ $# -gt 0 ] && shift
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "replay: no build in $build" >&2
    exit 2
fi
cmake --build "$build" --target cld_fuzz_replay
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/tests/fuzz/cld_fuzz_replay" tests/fuzz/corpus tests/fuzz/crashes "$@"
