#!/bin/sh
# Reads a benchmark program's JSON output (--benchmark_out_format=json) and
# names every benchmark that stopped with an error (SkipWithError: a scene
# that was not built, was empty or did not answer as it should), with its
# message. Exits 1 when there is one, or when the file holds no benchmark at
# all; 0 otherwise.
#   tools/bench-errors.sh build/program/bench-results/bench_X.json
file="$1"
if [ ! -s "$file" ]; then
  echo "no benchmark output in $file"
  exit 1
fi
awk '
  /"benchmarks": \[/ { inside = 1 }
  inside && /"name":/ { name = $0; sub(/^[^:]*: "/, "", name); sub(/",?$/, "", name); ++seen }
  inside && /"error_occurred": true/ { ++errors; pending = name }
  inside && /"error_message":/ && pending != "" {
    message = $0; sub(/^[^:]*: "/, "", message); sub(/",?$/, "", message)
    printf "  %s: %s\n", pending, message; pending = ""
  }
  END {
    if (seen == 0) { print "  no benchmark ran"; exit 1 }
    exit errors > 0 ? 1 : 0
  }
' "$file"
