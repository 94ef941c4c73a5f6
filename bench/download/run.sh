#!/usr/bin/env bash
# Builds and runs the download benchmark: bench/download/run.sh [megabytes, default 1024]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$("$root/bench/build-targets.sh" download_bench)"
"$build/bench/download/download_bench" "${1:-1024}"
