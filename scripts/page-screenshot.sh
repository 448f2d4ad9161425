#!/usr/bin/env bash
# A picture of the --html page for people to look at (not a test, not run in CI): the page
# over a few generated images, and with --detail the detail view of the first, drawn by
# headless Chromium.
#
#   scripts/page-screenshot.sh [BUILD_DIR] OUTPUT.png [--detail]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
output="$(realpath -m "${2:?usage: page-screenshot.sh [BUILD_DIR] OUTPUT.png [--detail]}")"
hash=""
[ "${3:-}" = "--detail" ] && hash="#f0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/images"
b="$build/bin/imagebuilder"
"$b" fdi "$work/images/crc.fdi" cylinders=80 heads=2 sectors=9 flags=0 >/dev/null
"$b" fdi "$work/images/good.fdi" cylinders=80 heads=2 sectors=9 flags=4 >/dev/null
"$b" td0 "$work/images/disk.td0" cylinders=40 heads=2 sectors=9 >/dev/null
"$b" dsk "$work/images/disk.dsk" tracks=40 sides=1 sectors=9 >/dev/null
"$b" edsk "$work/images/disk.edsk" tracks=42 sides=2 sectors=9 unformatted=40,41 >/dev/null
echo "not an image" >"$work/images/notes.txt"
"$build/bin/sectorscope-cli" -r --summary --html "$work/page.html" "$work/images" >/dev/null 2>&1 || true
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1400,900 \
    --user-data-dir="$work/profile" --screenshot="$output" "file://$work/page.html$hash" 2>/dev/null
echo "$output"
