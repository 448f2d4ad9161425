#!/usr/bin/env bash
# Instructions per decoded byte of the Teledisk decode step.
#
#   bench/instructions.sh [BUILD_FOLDER]      (default: build; a Release build counts best)
#
# Counts with the processor's counters (perf) where they can be read, else with
# callgrind. Two measures, each on a generated 80 x 2 x 9 x 512 disk (720 KB of
# sector data), once with the generator's mixed sector contents and once with
# every sector stored raw:
#   - whole analysis: sectorscope-cli on the packed image minus the same disk
#     stored plainly (start-up and the rest of the analysis cancel out);
#   - decoder alone: bench/once/lzhuf_once decoding the packed data area from
#     memory minus the same program only reading the file.
# Each is given per byte of the disk's sector data and per byte the decoder
# writes (the data area, smaller where the image's own blocks compress).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bin="$build/bin"
for tool in imagebuilder sectorscope-cli lzhuf_once; do
  [ -x "$bin/$tool" ] || { echo "missing $bin/$tool: build the project first" >&2; exit 1; }
done

if perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
  counter="perf"
  count() { perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ {print $1}'; }
elif command -v valgrind >/dev/null; then
  counter="callgrind"
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*refs: *//p' | tr -d ,
  }
else
  echo "neither perf counters nor valgrind are available" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
geometry=(cylinders=80 heads=2 sectors=9 n=2)
disk_bytes=$((80 * 2 * 9 * 512))

echo "Instructions per decoded byte ($counter), 80 x 2 x 9 x 512 disk, $disk_bytes bytes of sector data"
printf '%-22s %12s %12s %14s %14s\n' "sector contents" "data area" "measure" "per disk byte" "per area byte"
for contents in mixed raw; do
  extra=()
  [ "$contents" = raw ] && extra=(encoding=0)
  "$bin/imagebuilder" td0 "$work/packed.td0" "${geometry[@]}" "${extra[@]}" packed=1
  "$bin/imagebuilder" td0 "$work/plain.td0" "${geometry[@]}" "${extra[@]}" packed=0
  area=$("$bin/lzhuf_once" "$work/packed.td0")
  packed=$(count "$bin/sectorscope-cli" "$work/packed.td0")
  plain=$(count "$bin/sectorscope-cli" "$work/plain.td0")
  decode=$(count "$bin/lzhuf_once" "$work/packed.td0")
  read_only=$(count "$bin/lzhuf_once" "$work/packed.td0" --read-only)
  for measure in analysis decoder; do
    if [ "$measure" = analysis ]; then diff=$((packed - plain)); else diff=$((decode - read_only)); fi
    awk -v c="$contents" -v a="$area" -v m="$measure" -v d="$diff" -v b="$disk_bytes" \
      'BEGIN { printf "%-22s %12d %12s %14.1f %14.1f\n", c, a, m, d / b, d / a }'
  done
  if [ "$contents" = mixed ]; then
    awk -v p="$packed" -v b="$disk_bytes" \
      'BEGIN { printf "%-22s %12s %12s %14.1f\n", "", "", "whole cmd", p / b }'
  fi
done
