#!/usr/bin/env bash
# Peak resident size of sectorscope-cli rebuilding from crafted logs, against the budget of
# 64 MiB plus the log's size. Not a test: run it by hand after a Release build.
#
#   bench/rebuild_memory.sh [BUILD_DIR] [CR_MB] [FDI_MB] [OTHER_CLI]
#
# crs:       CR_MB of bare CRs (a line each) with a dump beside it
# fdi-bare:  the head of a real FDI log claiming 65535 x 65535 tracks, then FDI_MB of bare
#            CRs: two empty lines make a track without sectors
# fdi-lines: the same head claiming as many tracks as follow: FDI_MB of real track lines
#            without sectors (the image is written)
# Each run is limited to 4 GiB of address space, so that a runaway one stops there.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
crMb="${2:-100}"
fdiMb="${3:-80}"
other="${4:-}"
builder="$build/bin/imagebuilder"
cli="$build/bin/sectorscope-cli"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$builder" fdi "$work/seed.fdi" cylinders=1 heads=1 sectors=1 n=0 >/dev/null
"$cli" --log --dump "$work/seed.fdi" >/dev/null
crs() { head -c $(($1 * 1000000)) /dev/zero | tr '\0' '\r'; }

crs "$crMb" >"$work/crs.log"
# Lines 0 to 12 of the seed's log: up to "Track Header analyze:", with the most tracks.
head -n 13 "$work/seed.log" | sed -e 's/^Cylinders num - #.*/Cylinders num - #FFFF\r/' \
    -e 's/^Heads num - #.*/Heads num - #FFFF\r/' >"$work/head.txt"
{ cat "$work/head.txt"; crs "$fdiMb"; } >"$work/fdi-bare.log"
# As many track lines as the head claims, so that the image is written.
cylinders=$((fdiMb * 1000000 / 51 / 100))
{
    sed -e "s/^Cylinders num - #FFFF/Cylinders num - #$(printf %04X "$cylinders")/" \
        -e 's/^Heads num - #FFFF/Heads num - #0064/' "$work/head.txt"
    awk -v n=$((cylinders * 100)) \
        'BEGIN { for (i = 0; i < n; i++) printf "C-#0000 H-#0000 TrkOffset-#00000000 SecNum-#00\r\n\r\n" }'
} >"$work/fdi-lines.log"
for name in crs fdi-bare fdi-lines; do cp "$work/seed.xdi" "$work/$name.xdi"; done

measure() { # CLI LOG: peak MiB, and the outcome's first words
    rm -f "${2%.log}.fdi" "${2%.log}.fdi.bak"
    (ulimit -v $((4 << 20)); /usr/bin/time -f "%M" -o "$work/rss" "$1" --summary "$2" \
        >"$work/out" 2>/dev/null) || true
    printf "%d %s" $(($(tail -n 1 "$work/rss") / 1024)) "$(sed -n 2p "$work/out" | cut -c1-8)"
}

printf "%-10s %8s %8s %12s %10s  %s\n" log "MB" "lines" "budget MiB" "peak MiB" outcome
for name in crs fdi-bare fdi-lines; do
    file="$work/$name.log"
    bytes=$(stat -c %s "$file")
    budget=$((64 + bytes / 1048576))
    read -r peak outcome <<<"$(measure "$cli" "$file")"
    printf "%-10s %8.1f %8d %12d %10d  %-8s" "$name" "$(awk "BEGIN { print $bytes / 1e6 }")" \
        "$(tr -cd '\r' <"$file" | wc -c)" "$budget" "$peak" "$outcome"
    [ -n "$other" ] && printf "   (other: %s)" "$(measure "$other" "$file")"
    [ "$peak" -lt "$budget" ] && echo "   under budget" || echo "   OVER budget"
done
