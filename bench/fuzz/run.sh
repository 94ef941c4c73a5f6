#!/usr/bin/env bash
# Fuzzes each target for a fixed time (seconds, default 60; names to run only some) in a clang
# build with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and prints its figures.
# Inputs found are kept in the build folder between runs; a crash is written into the target's
# corpus in tests/fuzz/corpus, where the regression test replays it in every CI run.
#   bench/fuzz/run.sh [seconds] [name...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${LUMO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(JsonReader LrcText Id3Tag IniText Cookies HeaderBlock CollectionFile)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DLUMO_FUZZ=ON -DLUMO_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz_programs -j 8 >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
printf '%-12s %10s %9s %6s %6s %7s %s\n' target runs runs/s cov ft corpus crashes
status=0
for name in "${names[@]}"; do
  seeds="$root/tests/fuzz/corpus/$name"
  work="$build/fuzz-corpus/$name"
  log="$build/fuzz-$name.log"
  mkdir -p "$work"
  before=$(ls "$seeds" | grep -c '^crash-' || true)
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$seeds/" "$work" "$seeds" >"$log" 2>&1 || status=1
  after=$(ls "$seeds" | grep -c '^crash-' || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  printf '%-12s %10s %9s %6s %6s %7s %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "$(ls "$work" | wc -l)" "$((after - before)) (log: $log)"
done
exit $status
