#!/usr/bin/env bash
# Builds and runs the audio benchmark: our layer against gst-launch-1.0 playbin
# on the fake service's 60 s MP3 (about two minutes of real-time playing).
# With --hostile [seconds]: peak memory against endless and huge streams instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/bench/need-packages.sh" gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target audio_bench -j"$(nproc)"
"$build/bench/audio/audio_bench" "$@"
