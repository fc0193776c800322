#!/bin/sh
# Installs, with apt-get, the Debian packages that building and testing need
# and that are not installed yet. Does nothing when everything is present.
set -e
packages="g++ cmake make libreadline-dev libgtest-dev libgmock-dev clang libclang-rt-dev"
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
