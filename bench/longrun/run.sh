#!/usr/bin/env bash
# Builds and runs the long-run benchmark (about ten minutes for 100 changes).
#   bench/longrun/run.sh [changes] [skip after seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$("$root/bench/build-targets.sh" longrun_bench)"
"$build/bench/longrun/longrun_bench" "$@" 2> >(grep -v -e "does not support" -e "XDG_RUNTIME_DIR" -e "systemTrayWindowChanged" -e "requestActivate" >&2)
