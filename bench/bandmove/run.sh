#!/usr/bin/env bash
# Builds and runs the band-move benchmark: the bullet band's strip moved the program's way and by
# child windows, on an X server of its own (Xvfb) with a compositor (xcompmgr), about three
# minutes; the screens each way leaves are compared with the program's.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/bench/need-packages.sh" xvfb xcompmgr libx11-dev

build="$("$root/bench/build-targets.sh" bandmove_bench)"
"$build/bench/bandmove/bandmove_bench" "$@"
