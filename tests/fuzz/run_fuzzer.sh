#!/usr/bin/env bash
# run_fuzzer.sh FUZZER NAME SECONDS WORK_DIR: runs a libFuzzer program for SECONDS from its seed
# corpus and regression inputs (read only) plus a working corpus in WORK_DIR/NAME, with the
# target's dictionary. A crash, leak or hang fails the run and leaves the input in
# WORK_DIR/NAME-artifacts/, to be added to tests/fuzz/regressions/NAME/. Ends with the figures.
set -euo pipefail
fuzzer=$1 name=$2 seconds=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
corpus="$work/$name-corpus"
artifacts="$work/$name-artifacts"
mkdir -p "$corpus" "$artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../sanitizers/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
log="$work/$name.log"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$here/dictionaries/$name.dict" -artifact_prefix="$artifacts/" \
  "$corpus" "$here/seeds/$name" "$here/regressions/$name" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
echo "fuzz $name: ${runs:-0} runs in ${seconds} s, ${rate:-0} execs/s, corpus $(find "$corpus" -type f | wc -l) files"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "fuzz $name: FAILED (status $status); inputs in $artifacts"
fi
exit "$status"
