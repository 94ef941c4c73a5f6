#!/usr/bin/env bash
# Builds and runs the download benchmark: bench/download/run.sh [megabytes, default 1024]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target download_bench -j8
"$build/bench/download/download_bench" "${1:-1024}"
