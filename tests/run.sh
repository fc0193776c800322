#!/bin/sh
# Builds the program and runs the whole test suite: the default build; the
# five floating-point variants of cld, each run on the example analysis and
# its output compared with the default build's (the SSE2 build must print the
# same, the x87 builds the same but for rounding in the last digits); and the
# build with AddressSanitizer and UndefinedBehaviorSanitizer. The tests
# include the replay of the fuzz corpus and of every kept crash reproducer.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)

tests/deps.sh test

echo "== default build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLD_BUILD_VARIANTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== floating-point variants"
# Each build runs the example analysis in a folder of its own. The SSE2
# build computes as the default build does and must print the same; the
# builds with x87 arithmetic may differ in the last digits of a number only.
top=$(pwd)
run_example() {
    rm -rf "build/example-$1" && mkdir -p "build/example-$1"
    (cd "build/example-$1" && "$top/build/$1" "$top/examples/quickstart.nex" > out.txt)
}
run_example cld
for v in cld-sse2 cld-sse387-p4 cld-sse387-generic cld-x87-p4 cld-x87-generic; do
    echo "-- $v"
    run_example "$v"
    mode=""
    [ "$v" = cld-sse2 ] && mode=--exact
    if ! tests/tools/same_output.sh $mode build/example-cld/out.txt "build/example-$v/out.txt"; then
        echo "$v prints otherwise than the default build on examples/quickstart.nex"
        exit 1
    fi
done

echo "== sanitizer build and tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCLD_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -j"$jobs" --output-on-failure

echo "== all tests passed"
