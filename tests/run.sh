#!/bin/sh
# Builds the program and runs the whole test suite: the default build; the
# five floating-point variants of cld, each run on the example file and its
# output compared with the default build's (a difference fails); and the
# build with AddressSanitizer and UndefinedBehaviorSanitizer. The tests
# include the replay of the fuzz corpus and of every kept crash reproducer.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)

tests/deps.sh

echo "== default build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLD_BUILD_VARIANTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== floating-point variants"
build/cld examples/quickstart.nex > build/cld.out
for v in cld-sse2 cld-sse387-p4 cld-sse387-generic cld-x87-p4 cld-x87-generic; do
    echo "-- $v"
    "build/$v" examples/quickstart.nex > "build/$v.out"
    if ! cmp -s build/cld.out "build/$v.out"; then
        echo "$v prints otherwise than the default build on examples/quickstart.nex:"
        diff build/cld.out "build/$v.out" | head -20
        exit 1
    fi
done

echo "== sanitizer build and tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCLD_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -j"$jobs" --output-on-failure

echo "== all tests passed"
