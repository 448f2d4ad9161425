#!/usr/bin/env bash
# Wall time of sectorscope-cli next to its peers, on generated 720 KB disks
# (80 x 2 x 9 x 512): hyperfine runs, side by side in one run,
#   - sectorscope-cli -l -d (report, log and dump) and libdsk's dskid (which
#     only identifies the image) on each image dskid reads;
#   - sectorscope-cli -l -d and a plain copy of the same image file;
# and prints the ratios, then the peak resident size of each analysis next to
# the bound 3 x the decoded data + 4 MB.
#
#   bench/compare.sh [BUILD_FOLDER] [RUNS]      (default: build, 30)
#
# Needs hyperfine and dskid (Debian: hyperfine, libdsk-utils); as root it
# installs them when missing, otherwise it says what to install.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-30}"
bin="$build/bin"
for tool in imagebuilder sectorscope-cli; do
  [ -x "$bin/$tool" ] || { echo "missing $bin/$tool: build the project first" >&2; exit 1; }
done

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v dskid >/dev/null || missing+=(libdsk-utils)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "please install: ${missing[*]} (e.g. sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cli="$(cd "$bin" && pwd)/sectorscope-cli"
geometry=(cylinders=80 heads=2 sectors=9 n=2)
"$bin/imagebuilder" td0 "$work/packed.td0" "${geometry[@]}" packed=1
"$bin/imagebuilder" td0 "$work/plain.td0" "${geometry[@]}" packed=0
"$bin/imagebuilder" fdi "$work/disk.fdi" "${geometry[@]}"
"$bin/imagebuilder" dsk "$work/disk.dsk" tracks=80 sides=2 sectors=9 size=2
"$bin/imagebuilder" edsk "$work/extended.dsk" tracks=80 sides=2 sectors=9 size=2
decoded=$((80 * 2 * 9 * 512))

# Per command, in the order given: the shortest wall time and the mean CPU time
# (user + system) in ms; both suffer less than a mean wall time when other work
# shares the machine.
times() {
  hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/times.csv" "$@" >/dev/null 2>&1
  awk -F, 'NR > 1 { printf "%.2f %.2f\n", $7 * 1000, ($5 + $6) * 1000 }' "$work/times.csv"
}

echo "Shortest wall time and mean CPU time of $runs runs (ms); ratio = ours / peer"
printf '%-14s %9s %9s %6s %9s %9s %10s %10s\n' image wall cpu peer wall cpu "wall ratio" "cpu ratio"
for image in packed.td0 plain.td0 disk.fdi disk.dsk extended.dsk; do
  file="$work/$image"
  # dskid knows no FDI: the copy is the yardstick for every image.
  peers=("cp $file $work/copy")
  dskid "$file" >/dev/null 2>&1 && peers=("dskid $file" "${peers[@]}")
  mapfile -t rows < <(times "$cli -l -d $file" "${peers[@]}")
  for i in "${!peers[@]}"; do
    read -r ours_wall ours_cpu <<<"${rows[0]}"
    read -r peer_wall peer_cpu <<<"${rows[$((i + 1))]}"
    awk -v n="$image" -v p="${peers[$i]%% *}" -v ow="$ours_wall" -v oc="$ours_cpu" \
      -v pw="$peer_wall" -v pc="$peer_cpu" 'BEGIN {
        printf "%-14s %9.2f %9.2f %6s %9.2f %9.2f %10.2f %10.2f\n", n, ow, oc, p, pw, pc, ow / pw, oc / pc }'
  done
done
echo "(goals: packed Teledisk no slower than dskid; FDI, DSK, extended DSK and plain Teledisk"
echo " within 2 x the copy)"

echo
echo "Peak resident size (KB)"
peak() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
  else
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}
printf '%-14s %10s %10s\n' image peak bound
for image in packed.td0 plain.td0 disk.fdi disk.dsk extended.dsk; do
  printf '%-14s %10d %10d\n' "$image" "$(peak "$cli" -l -d "$work/$image")" $((3 * decoded / 1024 + 4096))
done
echo "(bound: 3 x the 720 KB of decoded sector data + 4 MB)"
