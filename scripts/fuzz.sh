#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them. Two builds:
#   checking (build-fuzz/):    AddressSanitizer and UndefinedBehaviorSanitizer;
#   fast (build-fuzz-fast/):   UndefinedBehaviorSanitizer (without its dearest checks) and the
#                              C++ library's checks only: about three times the executions
#                              per second.
#
#   scripts/fuzz.sh [SECONDS]         each target once for SECONDS (default 60), checking build,
#                                     corpus in build-fuzz/corpus/
#   scripts/fuzz.sh --fast [SECONDS]  each target for SECONDS in the fast build, then every input
#                                     it kept run once in the checking build
#   scripts/fuzz.sh --hours H         every target in turn, round after round, for H hours in all:
#                                     three quarters of each turn fast, the rest checking (which
#                                     first runs every kept input); the corpus is kept in
#                                     fuzz-corpus/ (or $FUZZ_CORPUS) for the next run
#
# Prints each target's executions and executions per second; stops at the first finding
# (its input is left in the build folder as crash-*, leak-*, timeout-* or oom-*).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=once
hours=""
seconds=60
case "${1:-}" in
  --hours) mode=hours; hours="${2:?--hours needs a number of hours}" ;;
  --fast) mode=fast; seconds="${2:-60}" ;;
  "") ;;
  *) seconds="$1" ;;
esac

build() { # FOLDER SANITIZERS SKIPPED
  CC=clang CXX=clang++ scripts/build.sh "$1" -DFUZZ=ON -DFUZZ_SANITIZERS="$2" -DFUZZ_SKIPPED="$3" \
    -DBUILD_GUI=OFF -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
}
build build-fuzz address,undefined object-size
# The fast build leaves out the checks that coverage tracing makes dearest, as it traces
# each one as a comparison: the type of every virtual call (each window operation), pointer
# overflow and alignment. The checking build keeps them and runs every input the fast one kept.
[ "$mode" = once ] || build build-fuzz-fast undefined object-size,vptr,pointer-overflow,alignment

names=()
for target in build-fuzz/bin/fuzz_*; do names+=("$(basename "$target")"); done
if [ "$mode" = hours ]; then
  corpus_root="$(mkdir -p "${FUZZ_CORPUS:-fuzz-corpus}" && cd "${FUZZ_CORPUS:-fuzz-corpus}" && pwd)"
else
  corpus_root="$PWD/build-fuzz/corpus"
fi

# FOLDER NAME SECONDS: fuzzes for SECONDS; 0 runs every corpus input once.
run_target() {
  local folder="$1" name="$2" time="$3" log="fuzz-$2.log" how
  mkdir -p "$corpus_root/$name"
  if [ "$time" -eq 0 ]; then
    how=(-runs=0)
    echo "-- $name: every kept input in $folder"
  else
    how=(-max_total_time="$time")
    echo "-- $name (${time}s, $folder)"
  fi
  (cd "$folder" && "bin/$name" "${how[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "$corpus_root/$name" 2>"$log") \
    || { tail -60 "$folder/$log"; exit 1; }
  local runs rate
  runs="$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$folder/$log" | grep -oE '[0-9]+$')"
  rate="$(grep -oE 'exec/s: [0-9]+' "$folder/$log" | tail -1 | grep -oE '[0-9]+$')"
  if [ "$time" -eq 0 ]; then
    echo "   ${runs:-?} inputs, no finding"
  else
    echo "   ${runs:-?} executions, ${rate:-?} per second"
  fi
}

case "$mode" in
  once)
    for name in "${names[@]}"; do run_target build-fuzz "$name" "$seconds"; done
    exit 0 ;;
  fast)
    for name in "${names[@]}"; do
      run_target build-fuzz-fast "$name" "$seconds"
      run_target build-fuzz "$name" 0
    done
    exit 0 ;;
esac

# Rounds of at most ten minutes per target, so every target gets its share early.
end=$(( $(date +%s) + $(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }') ))
slice=$(awk -v h="$hours" -v n="${#names[@]}" 'BEGIN { s = int(h * 3600 / n); print (s > 600 ? 600 : s) }')
[ "$slice" -ge 20 ] || slice=20
round=1
while [ $(( end - $(date +%s) )) -ge 20 ]; do
  echo "== round $round"
  for name in "${names[@]}"; do
    left=$(( end - $(date +%s) ))
    [ "$left" -ge 20 ] || break
    turn=$(( left < slice ? left : slice ))
    run_target build-fuzz-fast "$name" $(( turn * 3 / 4 ))
    run_target build-fuzz "$name" $(( turn - turn * 3 / 4 ))
  done
  round=$((round + 1))
done
echo "corpus kept in $corpus_root"
