#!/usr/bin/env bash
# Peak resident size of sectorscope-cli --log --dump on Teledisk images of
# millions of sector lines, against the 64 MiB the console tool is to stay
# under. Not a test: run it by hand after a Release build.
#
#   bench/console_memory.sh [BUILD_DIR] [OTHER_CLI]
#
# OTHER_CLI: another sectorscope-cli (e.g. one built from an older commit) measured beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
other="${2:-}"
builder="$build/bin/imagebuilder"
cli="$build/bin/sectorscope-cli"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 9 449 cylinders x 2 heads x 254 sectors = 4.8 million sector lines, every sector the same.
# blocks: 3-byte blocks without data (a 1 MB image, 43 MB data area, as in the report
# that asked for this); repeat: 7-byte blocks of 128 bytes (62 MB data area).
"$builder" td0 "$work/blocks.td0" cylinders=9449 heads=2 sectors=254 n=0 encoding=3 same=1 packed=1
"$builder" td0 "$work/repeat.td0" cylinders=9449 heads=2 sectors=254 n=0 encoding=1 same=1 packed=1

measure() { # CLI IMAGE
    rm -f "${2%.td0}.log" "${2%.td0}.xdi"
    /usr/bin/time -f "%M" -o "$work/rss" "$1" --log --dump "$2" >"$work/out" 2>/dev/null || true
    echo $(( $(tail -1 "$work/rss") / 1024 )) # the last line: a failing run adds one before it
}

printf "%-12s %10s %12s %12s %14s\n" image "image KB" "report MB" "lines" "peak MiB"
for image in blocks repeat; do
    file="$work/$image.td0"
    peak=$(measure "$cli" "$file")
    size=$(( $(stat -c %s "$file") / 1024 ))
    bytes=$(stat -c %s "$work/out") # the report as printed: a log is saved only when it completes
    lines=$(wc -l <"$work/out")
    printf "%-12s %10d %12.1f %12d %14d" "$image" "$size" "$(awk "BEGIN { print $bytes / 1e6 }")" "$lines" "$peak"
    [ -n "$other" ] && printf "   (other: %d MiB)" "$(measure "$other" "$file")"
    [ "$peak" -lt 64 ] && echo "   under 64 MiB" || echo "   OVER 64 MiB"
done

# Inputs that a bound stops or that are read in blocks: LZW and LZHUF data areas of 75 MB
# (decoding stops at 64 MiB), 2 million empty tracks in 6 KB of LZW (the report stops at
# 64 MiB), and a plain 37 MB image (read in blocks, never held whole).
"$builder" td0-zeros "$work/lzw-bomb.td0" zeros=75000000 packed=lzw
"$builder" td0-zeros "$work/lzh-bomb.td0" zeros=75000000 packed=1
"$builder" td0-zeros "$work/empty-tracks.td0" zeros=8358016 packed=lzw
"$builder" td0 "$work/plain.td0" cylinders=2000 heads=2 sectors=18 n=2 encoding=0
echo
printf "%-14s %10s %14s  %s\n" image "image KB" "peak MiB" "last line"
for image in lzw-bomb lzh-bomb empty-tracks plain; do
    file="$work/$image.td0"
    peak=$(measure "$cli" "$file")
    printf "%-14s %10d %14d  %s" "$image" $(( $(stat -c %s "$file") / 1024 )) "$peak" \
        "$(grep -v '^$' "$work/out" | tail -2 | head -1)"
    [ -n "$other" ] && printf "   (other: %d MiB)" "$(measure "$other" "$file")"
    echo
done
