#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEEDS WORK: runs FUZZER for FALLDOWNS_FUZZ_SECONDS
# (20) from the committed seeds, keeping what it finds in WORK. Any crash,
# hang (an input that runs over 10 s) or sanitizer report fails, and the
# input that caused it is left in WORK for the record.
set -u
fuzzer=$1 seeds=$2 work=$3
mkdir -p "$work/corpus"
rm -f "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-*
"$fuzzer" -max_total_time="${FALLDOWNS_FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds" 2>"$work/log"
code=$?
grep -E "^Done|stat::number_of_executed_units|stat::peak_rss_mb" "$work/log"
if [ $code -ne 0 ]; then
  tail -60 "$work/log"
  echo "the fuzzer stopped with $code; the input is in $work" >&2
  exit 1
fi
