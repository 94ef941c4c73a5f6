#!/usr/bin/env bash
# usage: bench/build-targets.sh TARGET... -- builds the benchmarks' targets in the one build folder
# every benchmark uses and prints that folder: $LUMO_BENCH_BUILD_DIR, default build-rel/, a Release
# build, since the figures are of the program as it ships (the tests' build/ keeps its debug info).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BENCH_BUILD_DIR:-$root/build-rel}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" --target "$@" -j"${LUMO_JOBS:-$(nproc)}" >&2
echo "$build"
