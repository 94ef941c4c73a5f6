#!/usr/bin/env bash
# Builds and runs the main-road benchmark: start-up next to a bare Qt window, station
# start to first audio, and two 60 s station runs, the overlays off and on; all of it on Qt's
# offscreen platform and again on an X server of its own (Xvfb) with a compositor (xcompmgr),
# QT_QPA_PLATFORM=xcb (about five minutes). Sound goes to SDL's dummy driver.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/bench/need-packages.sh" xvfb xcompmgr

build="$("$root/bench/build-targets.sh" mainroad_bench mainroad_floor mainroad_paint_probe lumo)"
"$build/bench/mainroad/mainroad_bench" "$@" 2> >(grep -v -e "does not support" -e "XDG_RUNTIME_DIR" -e "systemTrayWindowChanged" -e "requestActivate" >&2)
