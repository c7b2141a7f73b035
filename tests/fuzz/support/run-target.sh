#!/bin/sh
# Runs one fuzz target for a number of seconds (make fuzz):
#   run-target.sh build/fuzz/fuzz_<name> <seconds> [more libFuzzer options]
# Seeds the corpus with the target's own seeds, fuzzes in a working folder of
# its own and writes a one-line summary to build/fuzz/logs/<name>.summary.
set -u
target=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seconds=$2
shift 2
dir=$(dirname "$target")
name=$(basename "$target" | sed 's/^fuzz_//')
mkdir -p "$dir/corpus/$name" "$dir/findings/$name" "$dir/logs" "$dir/work/$name"
VESHARN_FUZZ_WRITE_SEEDS="$dir/corpus/$name" "$target"
cd "$dir/work/$name" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$dir/findings/$name/" "$@" "$dir/corpus/$name" >"$dir/logs/$name.log" 2>&1
status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$name.log" | tail -1)
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/logs/$name.log" | tail -1)
if [ $status -eq 0 ]; then result=ok; else result="FAILED (exit $status, see $dir/logs/$name.log)"; fi
echo "$name: ${runs:-?} runs, ${speed:-?}/s, $result" | tee "$dir/logs/$name.summary"
