#!/bin/sh
# Installs, with apt-get, the Debian packages that building and testing need
# and that are not installed yet. Does nothing when everything is present.
# "tests/deps.sh test" also installs the NEXUS validator of ncl-tools, which
# the test suite runs on the tree files that sumt writes; "tests/deps.sh fuzz"
# also installs clang, which only fuzzing needs.
set -e
packages="g++ cmake make libreadline-dev libgtest-dev libgmock-dev"
if [ "${1:-}" = "test" ]; then
    packages="$packages ncl-tools"
fi
if [ "${1:-}" = "fuzz" ]; then
    packages="$packages clang libclang-rt-dev"
fi
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
