#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for $1 seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DFUZZ=ON -DBUILD_GUI=OFF -DBUILD_TESTS=OFF \
  -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
corpus_root=build-fuzz/corpus
for target in build-fuzz/bin/fuzz_*; do
  name="$(basename "$target")"
  mkdir -p "$corpus_root/$name"
  echo "-- $name (${seconds}s)"
  (cd build-fuzz && "../$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 "corpus/$name" 2>"fuzz-$name.log") \
    || { tail -60 "build-fuzz/fuzz-$name.log"; exit 1; }
  grep -E 'stat::number_of_executed_units|Done' "build-fuzz/fuzz-$name.log" | head -2 || true
done
