#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#
#   scripts/fuzz.sh [SECONDS]   each target once for SECONDS (default 60), corpus in build-fuzz/
#   scripts/fuzz.sh --hours H   every target in turn, round after round, for H hours in all;
#                               the corpus is kept in fuzz-corpus/ (or $FUZZ_CORPUS) for the next run
#
# Prints each target's executions and executions per second; stops at the first finding
# (its input is left in build-fuzz/ as crash-*, leak-*, timeout-* or oom-*).
set -euo pipefail
cd "$(dirname "$0")/.."

hours=""
seconds=60
if [ "${1:-}" = "--hours" ]; then
  hours="${2:?--hours needs a number of hours}"
elif [ -n "${1:-}" ]; then
  seconds="$1"
fi

CC=clang CXX=clang++ scripts/build.sh build-fuzz -DFUZZ=ON -DBUILD_GUI=OFF -DBUILD_TESTS=OFF \
  -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

targets=(build-fuzz/bin/fuzz_*)
if [ -n "$hours" ]; then
  corpus_root="$(mkdir -p "${FUZZ_CORPUS:-fuzz-corpus}" && cd "${FUZZ_CORPUS:-fuzz-corpus}" && pwd)"
else
  corpus_root="$PWD/build-fuzz/corpus"
fi

run_target() { # TARGET SECONDS
  local name
  name="$(basename "$1")"
  mkdir -p "$corpus_root/$name"
  echo "-- $name (${2}s)"
  (cd build-fuzz && "bin/$name" -max_total_time="$2" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 "$corpus_root/$name" 2>"fuzz-$name.log") \
    || { tail -60 "build-fuzz/fuzz-$name.log"; exit 1; }
  local runs rate
  runs="$(grep -oE 'stat::number_of_executed_units: [0-9]+' "build-fuzz/fuzz-$name.log" | grep -oE '[0-9]+$')"
  rate="$(grep -oE 'exec/s: [0-9]+' "build-fuzz/fuzz-$name.log" | tail -1 | grep -oE '[0-9]+$')"
  echo "   ${runs:-?} executions, ${rate:-?} per second"
}

if [ -z "$hours" ]; then
  for target in "${targets[@]}"; do run_target "$target" "$seconds"; done
  exit 0
fi

# Rounds of at most ten minutes per target, so every target gets its share early.
end=$(( $(date +%s) + $(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }') ))
slice=$(awk -v h="$hours" -v n="${#targets[@]}" 'BEGIN { s = int(h * 3600 / n); print (s > 600 ? 600 : s) }')
[ "$slice" -ge 10 ] || slice=10
round=1
while [ $(( end - $(date +%s) )) -ge 10 ]; do
  echo "== round $round"
  for target in "${targets[@]}"; do
    left=$(( end - $(date +%s) ))
    [ "$left" -ge 10 ] || break
    run_target "$target" $(( left < slice ? left : slice ))
  done
  round=$((round + 1))
done
echo "corpus kept in $corpus_root"
