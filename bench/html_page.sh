#!/usr/bin/env bash
# Size of the --html page over COUNT generated images, and the time Chromium takes to open
# it: from the start of navigation to the end of the page's own script, as the page itself
# measures it (performance.now()), and the whole headless run. Not a test: run it by hand.
#
#   bench/html_page.sh [BUILD_DIR] [COUNT]
#
# The images: 80x2x9 FDI (some with CRC errors), 80x2x9 Teledisk, 40x1x9 DSK and
# 42x2x9 Extended DSK with unformatted tracks, linked round until COUNT (hard links: 10 000
# copies would take gigabytes).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
count="${2:-10000}"
builder="$build/bin/imagebuilder"
cli="$(realpath "$build/bin/sectorscope-cli")"
command -v chromium >/dev/null || { echo "chromium is not installed" >&2; exit 1; }
base="${TMPDIR:-}"
[ -z "$base" ] && [ -w /dev/shm ] && base=/dev/shm
work="$(mktemp -d -p "${base:-/tmp}")"
trap 'rm -rf "$work"' EXIT

mkdir "$work/images" "$work/kinds"
"$builder" fdi "$work/kinds/good.fdi" cylinders=80 heads=2 sectors=9 flags=4 >/dev/null
"$builder" fdi "$work/kinds/crc.fdi" cylinders=80 heads=2 sectors=9 flags=0 >/dev/null
"$builder" td0 "$work/kinds/disk.td0" cylinders=80 heads=2 sectors=9 >/dev/null
"$builder" dsk "$work/kinds/disk.dsk" tracks=40 sides=1 sectors=9 >/dev/null
"$builder" edsk "$work/kinds/disk.edsk" tracks=42 sides=2 sectors=9 unformatted=40,41 >/dev/null
kinds=("$work"/kinds/*)
for ((i = 0; i < count; i++)); do
    kind="${kinds[i % ${#kinds[@]}]}"
    printf '%s %s\n' "$kind" "$work/images/disk$i.${kind##*.}"
done | xargs -n 2000 sh -c 'while [ $# -gt 0 ]; do ln "$1" "$2"; shift 2; done' sh

start=$(date +%s.%N)
"$cli" -r --summary --html "$work/page.html" "$work/images" >/dev/null 2>&1 || true
end=$(date +%s.%N)
size=$(stat -c %s "$work/page.html")
echo "files:          $count"
echo "run with page:  $(echo "$end - $start" | bc) s"
echo "page size:      $size bytes ($(echo "scale=1; $size / 1048576" | bc) MB; goal under 60 MB)"

# The page's script has drawn the table when the appended one runs.
{ cat "$work/page.html"; echo '<script>document.title = "opened " + Math.round(performance.now()) + " ms";</script>'; } \
    >"$work/timed.html"
for run in 1 2 3; do
    start=$(date +%s.%N)
    title=$(chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/profile" \
        --dump-dom "file://$work/timed.html" 2>/dev/null | grep -o '<title>[^<]*</title>' | head -1)
    end=$(date +%s.%N)
    title=$(echo "$title" | sed 's/<[^>]*>//g')
    echo "open $run:         $title (goal under 3000 ms); headless run $(echo "$end - $start" | bc) s"
done
