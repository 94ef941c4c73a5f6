#!/usr/bin/env bash
# Builds Release and runs the long-run benchmark (about ten minutes for 100 changes).
#   bench/longrun/run.sh [changes] [skip after seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-rel}"

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target longrun_bench -j8
"$build/bench/longrun/longrun_bench" "$@" 2> >(grep -v -e "does not support" -e "XDG_RUNTIME_DIR" -e "systemTrayWindowChanged" -e "requestActivate" >&2)
