#!/bin/sh
# same_output.sh [--exact] A B
# Compares the screen output of two builds of cld on one analysis. Lines that
# tell the time a run took are left out, and the remaining-time column of the
# progress lines is cut off. Without --exact, numbers may differ by rounding:
# two numbers match when they differ by at most 1e-5 of their size plus one
# unit of their last printed digit; every other word must be equal, and the
# files must have the same number of lines. Exit status 0 when they match,
# 1 with the first differing lines otherwise.
set -eu
exact=0
if [ "${1:-}" = "--exact" ]; then exact=1; shift; fi
[ $# -eq 2 ] || { echo "usage: same_output.sh [--exact] A B" >&2; exit 2; }

strip_times() {
    grep -v -e 'Analysis completed in' -e 'seconds of CPU time' "$1" |
        sed -e 's/ -- [0-9][0-9]*:[0-9][0-9]:[0-9][0-9] *$//'
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
strip_times "$1" > "$tmp/a"
strip_times "$2" > "$tmp/b"

if [ "$exact" -eq 1 ]; then
    if cmp -s "$tmp/a" "$tmp/b"; then exit 0; fi
    diff "$tmp/a" "$tmp/b" | head -20
    exit 1
fi

if [ "$(wc -l < "$tmp/a")" -ne "$(wc -l < "$tmp/b")" ]; then
    echo "the outputs have different numbers of lines"
    diff "$tmp/a" "$tmp/b" | head -20
    exit 1
fi
paste -d '\n' "$tmp/a" "$tmp/b" | awk '
function isnum(s) { return s ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
function unit(s,   p, d) {
    p = index(s, ".")
    if (p == 0 || s ~ /[eE]/) return 1
    d = length(s) - p
    return 10 ^ (-d)
}
function absv(x) { return x < 0 ? -x : x }
NR % 2 == 1 { a = $0; next }
{
    b = $0
    if (a == b) next
    na = split(a, wa, /[ \t(),=:;*\[\]]+/)
    nb = split(b, wb, /[ \t(),=:;*\[\]]+/)
    ok = (na == nb)
    for (i = 1; ok && i <= na; i++) {
        if (wa[i] == wb[i]) continue
        if (isnum(wa[i]) && isnum(wb[i])) {
            x = wa[i] + 0; y = wb[i] + 0
            tol = 1e-5 * (absv(x) > 1 ? absv(x) : 1) + unit(wa[i])
            if (absv(x - y) <= tol) continue
        }
        ok = 0
    }
    if (!ok) {
        printf "line %d differs beyond rounding:\n< %s\n> %s\n", NR / 2, a, b
        bad = 1
        exit 1
    }
}
END { exit bad }
'
