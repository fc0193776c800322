#!/bin/sh
# Builds the program and runs the whole test suite: the default build; the
# five floating-point variants of cld, each run on the example analysis and on
# a short doublet analysis (whose 16-state eigen systems are the most
# sensitive to how doubles are rounded) and its output compared with the
# default build's (the SSE2 build must print the same, the x87 builds the same
# but for rounding in the last digits); and the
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
# Each build runs each analysis in a folder of its own. The SSE2 build
# computes as the default build does and must print the same; the builds with
# x87 arithmetic may differ in the last digits of a number only.
top=$(pwd)
analyses="examples/quickstart.nex tests/data/variants/doublet.nex"
run_analysis() {
    dir="build/example-$1-$(basename "$2" .nex)"
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && "$top/build/$1" "$top/$2" > out.txt)
}
for a in $analyses; do run_analysis cld "$a"; done
for v in cld-sse2 cld-sse387-p4 cld-sse387-generic cld-x87-p4 cld-x87-generic; do
    echo "-- $v"
    mode=""
    [ "$v" = cld-sse2 ] && mode=--exact
    for a in $analyses; do
        run_analysis "$v" "$a"
        name=$(basename "$a" .nex)
        if ! tests/tools/same_output.sh $mode "build/example-cld-$name/out.txt" "build/example-$v-$name/out.txt"; then
            echo "$v prints otherwise than the default build on $a"
            exit 1
        fi
    done
done

echo "== sanitizer build and tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCLD_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -j"$jobs" --output-on-failure

echo "== all tests passed"
