#!/usr/bin/env bash
# Builds Release and runs the main-road benchmark: start-up next to a bare Qt window, station
# start to first audio, and two 60 s station runs, the overlays off and on (about three minutes).
# The windows paint on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise (for
# example QT_QPA_PLATFORM=xcb under xvfb-run); sound goes to SDL's dummy driver.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-rel}"

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target mainroad_bench mainroad_floor -j"$(nproc)"
"$build/bench/mainroad/mainroad_bench" "$@" 2> >(grep -v -e "does not support" -e "XDG_RUNTIME_DIR" -e "systemTrayWindowChanged" -e "requestActivate" >&2)
