#!/usr/bin/env bash
# Wall time of sectorscope-cli --log --dump over COUNT small FDI images in one folder, with
# the search for stale temporaries and without it (opendir made to fail through LD_PRELOAD,
# so every search finds nothing). Each output looks for stale temporaries of its target;
# a folder is to be listed once per run, not once per output. Not a test: run it by hand.
#
#   bench/big_folder.sh [BUILD_DIR] [COUNT] [OTHER_CLI]
#
# OTHER_CLI: another sectorscope-cli (e.g. one built from an older commit) timed beside it.
# The folder lies in /dev/shm when there is one, so that syncing the outputs costs nothing
# and the search's own cost shows; TMPDIR=... picks another place.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
count="${2:-10000}"
other="${3:-}"
builder="$build/bin/imagebuilder"
cli="$(realpath "$build/bin/sectorscope-cli")"
[ -n "$other" ] && other="$(realpath "$other")"
base="${TMPDIR:-}"
[ -z "$base" ] && [ -w /dev/shm ] && base=/dev/shm
work="$(mktemp -d -p "${base:-/tmp}")"
trap 'rm -rf "$work"' EXIT

cc -shared -fPIC -o "$work/nolist.so" -x c - <<'EOF'
#include <dirent.h>
#include <errno.h>
#include <stddef.h>
DIR* opendir(const char* name) { (void)name; errno = EACCES; return NULL; }
EOF

mkdir "$work/images"
"$builder" fdi "$work/one.fdi" cylinders=1 heads=1 sectors=1 n=0 >/dev/null
for ((i = 0; i < count; i++)); do printf '%s\n' "$work/images/disk$i.fdi"; done |
    xargs -n 1000 sh -c 'for f; do cp "$0" "$f"; done' "$work/one.fdi"

run() { # CLI [PRELOAD]: seconds of one run over the folder, outputs removed before
    find "$work/images" -name '*.log' -delete -o -name '*.xdi' -delete
    local start end
    start=$(date +%s.%N)
    (cd "$work/images" && LD_PRELOAD="${2:-}" "$1" --log --dump --summary -- *.fdi >/dev/null)
    end=$(date +%s.%N)
    awk "BEGIN { printf \"%.2f\", $end - $start }"
}

with=$(run "$cli")
without=$(run "$cli" "$work/nolist.so")
outputs=$(find "$work/images" -name '*.log' -o -name '*.xdi' | wc -l)
printf "%d images, %d outputs in one folder (%s)\n" "$count" "$outputs" "$work"
printf "%-34s %8s s\n" "with the search" "$with" "without the search" "$without"
awk "BEGIN { r = $with / $without; printf \"ratio %.2f: %s\n\", r, r <= 3 ? \"within 3x\" : \"OVER 3x\" }"
if [ -n "$other" ]; then
    printf "%-34s %8s s\n" "other, with the search" "$(run "$other")"
fi
