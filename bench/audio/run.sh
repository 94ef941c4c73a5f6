#!/usr/bin/env bash
# Builds and runs the audio benchmark: our layer against gst-launch-1.0 playbin
# on the fake service's 60 s MP3 (about two minutes of real-time playing).
# With --hostile [seconds]: peak memory against endless and huge streams instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/bench/need-packages.sh" gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good

build="$("$root/bench/build-targets.sh" audio_bench)"
"$build/bench/audio/audio_bench" "$@"
